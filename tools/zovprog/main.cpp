// zovprog: the six-step wizard that programs a ZOV-100.
#include <QApplication>

#include "app/program_arguments.h"
#include "gui/wizard_program.h"
#include "wizard/startup_args.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // P= may name a file outside the system's code page on Windows.
    zov::TUtf8Arguments arguments(argc, argv);
    zov::TWizardProgram program(zov::ArgumentsOf(arguments.Argc(), arguments.Argv()));
    if (const auto code = program.ExitCode()) {
        return *code;
    }
    program.Form1().show();
    const int code = QApplication::exec();
    program.Shutdown();
    return code;
}
