// The command after a board, on Windows: _wspawnvp of its argv, each word written as the
// C runtime splits a command line, with the record's fields in the environment.
#include <process.h>
#include <stdlib.h>

#include <mutex>

#include "after_board.h"
#include "image/utf8_files.h"

namespace zov {

namespace {

// A word as the C runtime reads it back whole: quoted, with its quotes and the
// backslashes before them doubled; a word with no blank or quote as it is, since
// cmd.exe takes the line after /c whole and drops its first and last quote.
std::wstring Quoted(const std::wstring& Word) {
    if (!Word.empty() && Word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return Word;
    }
    std::wstring text = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : Word) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        text.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        text += c;
    }
    text.append(slashes * 2, L'\\');
    return text + L"\"";
}

}  // namespace

int RunCommand(const std::vector<std::string>& Argv,
               const std::vector<std::pair<std::string, std::string>>& Environment) {
    std::vector<std::wstring> words;
    for (const std::string& word : Argv) {
        words.push_back(Quoted(PathFromUtf8(word).wstring()));
    }
    std::vector<const wchar_t*> argv;
    for (const std::wstring& word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    const std::wstring program = PathFromUtf8(Argv.front()).wstring();
    intptr_t child = -1;
    {
        // The child copies the process's environment as it starts: one port's fields at
        // a time.
        static std::mutex environmentTurn;
        std::lock_guard turn(environmentTurn);
        for (const auto& [name, value] : Environment) {
            _wputenv_s(PathFromUtf8(name).wstring().c_str(), PathFromUtf8(value).wstring().c_str());
        }
        child = _wspawnvp(_P_NOWAIT, program.c_str(), argv.data());
    }
    int code = 0;
    if (child == -1 || _cwait(&code, child, _WAIT_CHILD) == -1) {
        return 127;
    }
    return code;
}

}  // namespace zov
