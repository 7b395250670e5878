#include "app/DisplayTransport.h"

#include <QByteArray>
#include <QtGlobal>

namespace tamrin::app {

void ChooseDisplayTransport() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
    qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}

}  // namespace tamrin::app
