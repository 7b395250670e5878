#include "report/StudyCsv.h"

#include <vector>

#include "record/ReportRows.h"
#include "report/MeasureColumns.h"

namespace tamrin::report {

std::string StudyCsv(const StudyContents& study) {
  std::vector<std::string> header = {"recording", "start", "length_s", "port"};
  for (std::string& name : SeriesColumnNames())
    header.push_back(std::move(name));
  std::string csv = CsvLine(header);
  for (const StudySession& session : study.sessions) {
    std::vector<std::string> fields = {record::CsvField(SessionName(session.folder, study.folder)),
                                       session.start, CsvNumber(session.lengthSeconds),
                                       record::CsvField(session.port)};
    for (std::string& field : SeriesFields(session.row))
      fields.push_back(std::move(field));
    csv += CsvLine(fields);
  }
  return csv;
}

}  // namespace tamrin::report
