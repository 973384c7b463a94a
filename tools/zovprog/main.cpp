// zovprog: the six-step wizard that programs a ZOV-100.
#include <QApplication>

#include "app/startup_args.h"
#include "gui/wizard_program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zov::TWizardProgram program(zov::ArgumentsOf(argc, argv));
    if (const auto code = program.ExitCode()) {
        return *code;
    }
    program.Form1().show();
    const int code = QApplication::exec();
    program.Shutdown();
    return code;
}
