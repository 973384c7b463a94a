// zovprog.exe: the six-step wizard that programs a ZOV-100, in the system's own controls.
#include <windows.h>

#include <commctrl.h>

#include "app/program_arguments.h"
#include "gui_win32/wizard_program.h"
#include "wizard/startup_args.h"

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    ::InitCommonControlsEx(&classes);
    // P= may name a file outside the system's code page.
    zov::TUtf8Arguments arguments(argc, argv);
    zov::TWizardProgram program(zov::ArgumentsOf(arguments.Argc(), arguments.Argv()));
    if (const auto code = program.ExitCode()) {
        return *code;
    }
    const int code = program.Run();
    program.Shutdown();
    return code;
}
