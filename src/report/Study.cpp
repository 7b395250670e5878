#include "report/Study.h"

#include <algorithm>
#include <string>

#include "record/PathText.h"
#include "report/Report.h"
#include "report/StudyCsv.h"
#include "report/StudyPage.h"

namespace tamrin::report {

Result<std::filesystem::path> WriteStudy(StudyContents study) {
  if (study.sessions.size() < kFewestStudySessions) {
    return Failure{"a study needs " + std::to_string(kFewestStudySessions) +
                   " sessions or more, and " + std::to_string(study.sessions.size()) +
                   (study.sessions.size() == 1 ? " was" : " were") + " reported"};
  }
  std::stable_sort(study.sessions.begin(), study.sessions.end(), StartsBefore);
  const std::filesystem::path page = study.folder / "study.html";
  if (Result<> written =
          WriteBothInPlace({study.folder / "study.csv", StudyCsv(study)}, {page, StudyHtml(study)});
      !written)
    return std::move(written).TakeFailure();
  return page;
}

}  // namespace tamrin::report
