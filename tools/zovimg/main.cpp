// zovimg: builds, inspects, unpacks and checks ZOV-100 firmware containers.
#include <CLI/CLI.hpp>
#include <iostream>
#include <limits>

#include "app/program_arguments.h"
#include "common/console_output.h"
#include "common/option_checks.h"
#include "common/tool_conventions.h"
#include "zovimg_commands.h"

// Declares the four commands, parses once, and hands the bound values to the one command that was
// named. The parser writes straight into the locals declared here, which is why they stand beside
// the options and outside the try block. A usage error ends with kExitUsage before a command runs;
// after that the exit code is whatever the command returns.
int main(int argc, char** argv) {
    // Polish texts of a header, shown in cmd.exe.
    const zov::TConsoleOutput console;
    CLI::App app{
        "Builds, inspects, unpacks and checks ZOV-100 firmware containers.\n"
        "A container is a scrambled header (version text, build time, kind code) followed by\n"
        "records of at most 256 data bytes, each scrambled with its own key."};
    // A path such as /tmp/x.zov is an argument, not a Windows-style option.
    app.allow_windows_style_options(false);
    // Exactly one command must be named. The dispatch at the end relies on this: when the first
    // three tests fail, only check can be left.
    app.require_subcommand(1);

    zov::TPackArguments pack;
    auto* packCommand =
        app.add_subcommand("pack", "Intel HEX, S-records or a raw binary to a container");
    packCommand
        ->add_option("input", pack.Input,
                     "Intel HEX (types 00 to 05; 03/05 skipped) or Motorola S-records (S1, S2; "
                     "the end record S9/S8 may be missing), "
                     "below 64 KiB; a raw binary with --address")
        ->option_text("INPUT")
        ->required();
    // Whether the option was given selects the raw binary reading, not its value, so --address 0
    // is a raw binary at address 0. The bound keeps the start within 16 bits, as InputData needs
    // when it narrows it.
    packCommand
        ->add_option("--address", pack.Address,
                     "read the input as a raw binary whose first byte goes to this address "
                     "(e.g. 0x1000)")
        ->option_text("ADDR")
        ->transform(zov::WholeNumber(0xFFFF));
    packCommand
        ->add_option("-o,--output", pack.Output, "container file to write (- for standard output)")
        ->option_text("FILE")
        ->required();
    // Taken as plain text here and examined only by HeaderVersionOf in RunPack. A malformed
    // version is therefore a refusal with exit status 1, not a usage error with 2.
    packCommand
        ->add_option("--version", pack.Version,
                     "version as the programmer shows it (\"2.05\", \"2.05 PL\") or as the "
                     "header holds it (\"205 PL\"): three digits, then optionally a blank and "
                     "a suffix; at most 10 bytes in Windows-1250")
        ->option_text("VERSION")
        ->required();
    // The bound is the largest value the signed 64-bit field can hold, so a greater number is
    // refused at the command line instead of wrapping to a negative time.
    packCommand
        ->add_option("--build-time", pack.BuildTime,
                     "build time in seconds since 1970-01-01 (default: now)")
        ->option_text("SECONDS")
        ->transform(zov::WholeNumber(std::numeric_limits<std::int64_t>::max()));
    // Not limited to 00 here: RunCheck is where a container with another code is turned down.
    packCommand
        ->add_option("--kind", pack.KindCode,
                     "kind code, 1 or 2 characters (default 00; the programmer needs 00)")
        ->option_text("CODE");
    packCommand
        ->add_option("--seed", pack.Seed,
                     "seed of the keys, for a reproducible file (default: random keys)")
        ->option_text("N")
        ->transform(zov::WholeNumber(std::numeric_limits<std::uint64_t>::max()));

    // One variable serves inspect, unpack and check, which cannot clash because a single command
    // is parsed per run. The same holds for output and json, each used by one command.
    std::string file;
    std::string output;
    bool json = false;
    auto* inspectCommand =
        app.add_subcommand("inspect", "describe a container, damaged ones included");
    inspectCommand->add_option("file", file, "container file")->option_text("FILE")->required();
    inspectCommand->add_flag("--json", json,
                             "one JSON object: version, version_text, build_time, kind_code, "
                             "header_ok, records [index, offset, key, address, length, "
                             "checksum_ok], and more; bytes of the file name that are not "
                             "UTF-8 are written as U+FFFD");

    auto* unpackCommand = app.add_subcommand("unpack", "the data of every record to Intel HEX");
    unpackCommand->add_option("file", file, "container file")->option_text("FILE")->required();
    unpackCommand
        ->add_option("-o,--output", output, "Intel HEX file to write (- for standard output)")
        ->option_text("HEX")
        ->required();

    auto* checkCommand = app.add_subcommand(
        "check", "exit 0 only if the programmer would load the container; else say why");
    checkCommand->add_option("file", file, "container file")->option_text("FILE")->required();

    app.footer(
        "Files: inputs must be regular files of at most 4 MiB (no real container or HEX\n"
        "file comes near). An output FILE that exists must be a regular file (a symbolic\n"
        "link to one is followed); it is replaced whole or not at all. -o - writes to\n"
        "standard output.\n\n"
        "Exit status: 0 success; 1 bad input or a refused container; 2 usage error.");

    // One line per problem, like every other refusal of this tool.
    zov::ToolConventions(app, "zovimg");
    app.set_help_all_flag("--help-all", "Print the help of every command and exit");
    try {
        // The converted arguments need to live only through the parse, which copies the values
        // into the variables above.
        zov::TUtf8Arguments arguments(argc, argv);
        app.parse(arguments.Argc(), arguments.Argv());
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with their own code 0.
        return app.exit(e) == 0 ? 0 : zov::kExitUsage;
    }

    // A subcommand pointer, dereferenced, tests true when that command was on the command line.
    if (*packCommand) {
        return zov::RunPack(pack, std::cout, std::cerr);
    }
    if (*inspectCommand) {
        return zov::RunInspect(file, json, std::cout, std::cerr);
    }
    if (*unpackCommand) {
        return zov::RunUnpack(file, output, std::cout, std::cerr);
    }
    return zov::RunCheck(file, std::cout, std::cerr);
}
