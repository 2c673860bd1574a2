// One application object for the whole test process, on the offscreen
// platform unless the environment already chose one; on the offscreen
// platform the forms are told that their screen is a stand-in.
//
// A layout's connection that names a handler the form does not have only
// warns at run time ("QObject::connect: No such slot ..."), and the button
// then does nothing: here such a warning fails the test that caused it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <cstdlib>

#include "widgets/window_system.h"

namespace {

QtMessageHandler previousHandler = nullptr;

void FailOnConnectWarnings(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect"))) {
    ADD_FAILURE() << "a broken signal connection: " << message.toStdString();
  }
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  previousHandler = qInstallMessageHandler(FailOnConnectWarnings);
  QApplication app(argc, argv);
  windowing::SetStandInScreen(QApplication::platformName() == QLatin1String("offscreen"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
