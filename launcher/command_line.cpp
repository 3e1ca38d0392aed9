/*
 * Turns the launcher's arguments into a CommandLine: a command with its request filled in, or a
 * text and an exit code to end with. ParseCommandLine settles the command's name and the forms of
 * help itself, and hands the arguments of test and import on unparsed. For the other commands
 * MakeParser builds a CLI11 parser bound to fields of that CommandLine, EmptyValuesApart prepares
 * the words, and once a parse has left nothing over, the parser's own checks run. The bindings are
 * references, so the CommandLine must stay in place until those checks are done.
 */
#include "launcher/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "launcher/nearest_name.h"
#include "launcher/programs_list.h"
#include "launcher/text.h"
#include "platform/devices/adapter.h"
#include "platform/host/settings.h"
#include "platform/host/settings_names.h"

namespace launcher {
namespace {

// The run options that set a platform variable to their value.
struct ValueOption {
    const char* name;
    const char* value_name;
    // The key under which AddRunOptions stores the value in the run's settings.
    const char* variable;
    std::string help;
    bool path = false;  // a path of the caller's folder, also when the program runs in another
};
// Made at first use: --adapter and --key-delay say the platform's profiles and pauses.
const std::vector<ValueOption>& ValueOptions() {
    // The parser and the checks after it pair this list with the typed values by index, so both
    // must see the same order; a static list made once gives them that.
    static const std::vector<ValueOption> options = {
        {.name = "--keys", .value_name = "SCRIPT", .variable = pc::kKeysVariable,
         .help = "keys to type, blank-separated: any one character, Esc Enter Space\n"
                 "Tab Backspace Up Down Left Right Home End PgUp PgDn Ins Del\n"
                 "F1..F10 Alt+X Ctrl+Break; TOKEN*N types it N times. The script's\n"
                 "end acts as Ctrl-Break"},
        {.name = "--shots", .value_name = "DIR", .variable = pc::kShotsVariable,
         .help = "DIR/000.png at each key read, DIR/final.png at the end in graphics", .path = true},
        {.name = "--trace", .value_name = "FILE", .variable = pc::kTraceVariable,
         .help = "one line per INT 10h call and port write", .path = true},
        {.name = "--record", .value_name = "FILE", .variable = pc::kRecordVariable,
         .help = "an animated lossless WebP of what the monitor showed: a frame at each\n"
                 "change, timed by the program's clock (each key a pause headless)", .path = true},
        {.name = "--adapter", .value_name = "NAME", .variable = pc::kAdapterVariable,
         .help = pc::AdapterProfileNames() + " (default " + pc::kDefaultAdapterProfile + ")"},
        {.name = "--seed", .value_name = "N", .variable = pc::kSeedVariable, .help = "fixed seed for the random numbers"},
        {.name = "--key-delay", .value_name = "MS", .variable = pc::kKeyDelayVariable,
         .help = "pause between scripted keys (default " + std::to_string(pc::kWatchedKeyDelayMs) +
                 " in the window, 0 headless;\na headless recording counts " + std::to_string(pc::kRecordKeyPauseMs) +
                 " for each key)"},
    };
    return options;
}
// Shared by run, demo and bench; fuzz words its own.
constexpr const char* kNoBuildHelp = "run what is built, even when the sources are newer";
constexpr const char* kAspectShotsHelp =
    "shots and the recording at the monitor's 4:3, each pixel a block of\n"
    "whole size (320 x 200 as 1600 x 1200, 5 x 6 each)";

struct CommandInfo {
    const char* name;
    Command command;
    const char* summary;
};
// The order here is the order in the usage text and in the messages that list the commands. A
// command given to MakeParser needs its row, since the row is used there without a test for none.
constexpr CommandInfo kCommands[] = {
    {.name = "test", .command = Command::kTest,
     .summary = "build, then run every test (release, ASan + UBSan, ThreadSanitizer)"},
    {.name = "demo", .command = Command::kDemo,
     .summary = "run every program on the bundled samples; writes out/demo/index.html"},
    {.name = "run", .command = Command::kRun,
     .summary = "run one program of programs.txt with the platform's settings"},
    {.name = "build", .command = Command::kBuild,
     .summary = "build the programs, the tests and the benchmarks into build/"},
    {.name = "bench", .command = Command::kBench, .summary = "run the benchmarks (Google Benchmark)"},
    {.name = "fuzz", .command = Command::kFuzz,
     .summary = "build the fuzz targets (clang) and run each for SECONDS (default 60)"},
    {.name = "import", .command = Command::kImport,
     .summary = "turn a PNG or JPEG picture into a BMP file the programs read"},
    {.name = "help", .command = Command::kHelp, .summary = "show the options of a command"},
};

// "; did you mean NAME?" when one of NAMES is near WORD.
std::string Nearest(const std::string& word, const std::vector<std::string>& names) {
    // No guess adds nothing at all, so a caller can put the result in the middle of a sentence.
    const std::string guess = DidYouMean(word, names);
    return guess.empty() ? "" : "; " + guess;
}

// A fresh vector at each call, so a caller may take names out of it, as the help command does with
// its own.
std::vector<std::string> CommandList() {
    std::vector<std::string> names;
    for (const CommandInfo& info : kCommands) names.push_back(info.name);
    return names;
}

std::string CommandNames() {
    std::string names;
    for (const CommandInfo& info : kCommands) names += std::string(names.empty() ? "" : ", ") + info.name;
    return names;
}

// Matches the whole name exactly and gives null for an unknown one. The result points into the
// static table, so it stays valid and must not be freed.
const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& info : kCommands) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

std::string MainUsage() {
    std::string usage =
        "usage: ./vgalab COMMAND [OPTIONS] [ARGS]\n"
        "commands:\n";
    for (const CommandInfo& info : kCommands) {
        std::string name = info.name;
        // Pads every name to 8: run gets five blanks, and import, the longest, two. A name of more
        // than 8 characters would be cut here.
        name.resize(8, ' ');
        usage += "  " + name + info.summary + "\n";
    }
    usage +=
        "./vgalab help COMMAND or ./vgalab COMMAND --help shows a command's options, e.g.\n"
        "  ./vgalab run --keys Esc --shots out/astro viewbmp samples/astronaut.bmp\n"
        "VGALAB_JOBS sets the parallelism of the builds, the tests and the demo's runs (default: the\n"
        "cores); VGALAB_BUILD_DIR the release build folder (default: build/).\n";
    return usage;
}

// Lines of at most 64 characters, broken at blanks.
std::string Wrapped(const std::string& text) {
    // A break takes the place of a blank and adds nothing, so WRAPPED is as long as the part of
    // TEXT already read. LINE_START and AT are both places in TEXT.
    std::string wrapped;
    size_t line_start = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        // A word from 60 to 70 on the first line ends past 64, so the blank before it, at 59,
        // becomes the break and the next line starts at 60. A word of more than 64 characters that
        // begins a line stays whole, as AT equals LINE_START there; this also keeps back() from
        // being called on an empty string.
        if (end - line_start > 64 && at > line_start) {
            wrapped.back() = '\n';
            line_start = at;
        }
        wrapped.append(text, at, end - at);
        if (end < text.size()) wrapped += ' ';
        // Steps over the blank; after the last word this is the size plus one, which ends the
        // loop.
        at = end + 1;
    }
    return wrapped;
}

// A command's parser, the request it fills and the checks after parsing.
struct Parser {
    // On the heap, so that its address stays the same when the Parser is moved: the checks in
    // AFTER hold plain pointers to it and to its options.
    std::unique_ptr<CLI::App> app;
    // Empty for a command that has nothing to check, such as build; test it before the call.
    std::function<void(CommandLine*)> after;
};

// The launcher's own options among a program's arguments, each once.
std::vector<std::string> LauncherOptionsAmong(const CLI::App& app, const std::vector<std::string>& args) {
    std::vector<std::string> found;
    for (const std::string& arg : args) {
        // A lone - is an ordinary argument, not an option.
        if (arg.size() < 2 || arg[0] != '-') continue;
        // --seed=5 is looked up as --seed. The lookup gives null for a name the parser does not
        // know, where the plain one would throw, so a program's own options are passed over.
        const std::string option = arg.substr(0, arg.find('='));
        if (app.get_option_no_throw(option) && std::find(found.begin(), found.end(), option) == found.end()) {
            found.push_back(option);
        }
    }
    return found;
}

void AddRunOptions(CLI::App* app, Parser* parser, CommandLine* line, const std::vector<std::string>& programs) {
    RunRequest& run = line->run;
    // After NAME everything is the program's, options of the launcher included.
    app->positionals_at_end();
    // CLI11 keeps references to these strings and writes to them during the parse, after this
    // function has returned. So they are shared with AFTER, which keeps them alive, and the vector
    // has its full size from the start, since growing it would move the strings.
    auto values = std::make_shared<std::vector<std::string>>(ValueOptions().size());
    std::vector<CLI::Option*> value_options;
    for (size_t i = 0; i < ValueOptions().size(); ++i) {
        // Option i writes to string i. Of a repeated option the last counts: --seed 1 --seed 2
        // gives 2.
        value_options.push_back(app->add_option(ValueOptions()[i].name, (*values)[i], ValueOptions()[i].help)
                                    ->type_name(ValueOptions()[i].value_name)
                                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
    }
    CLI::Option* picture =
        app->add_option("--picture", run.picture,
                        "run NAME in a scratch folder in which FILE is ICE2.BMP, removed afterwards")
            ->type_name("FILE")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // These flags are bound to no variable; the Option itself tells the checks later whether it
    // was given.
    CLI::Option* headless = app->add_flag("--headless")->description("no window");
    CLI::Option* window =
        app->add_flag("--window")->description("insist on a window: exit 64 with a message when none can be had");
    CLI::Option* no_build = app->add_flag("--no-build")->description(kNoBuildHelp);
    CLI::Option* aspect_shots = app->add_flag("--aspect-shots")->description(kAspectShotsHelp);
    // Having no dash in front makes NAME and ARGS positionals. NAME is declared first and so takes
    // the first word, ARGS the ones after it.
    app->add_option("NAME", run.name, "the program, one of programs.txt:\n" + Wrapped(JoinNames(programs)))
        ->required()
        ->type_name("");
    app->add_option("ARGS", run.args,
                    "the program's arguments, passed on unchanged; with --picture\n"
                    "one that names something here goes as its absolute path")
        ->type_name("");
    app->footer(
        "The options go before NAME; everything after NAME is the program's own.\n"
        "A code other than 0 gets one line saying what it means, and is passed on.\n"
        "An output on an input (the program's file, --picture's, ./ICE2.BMP), on\n"
        "another output or on a shot, or of an empty name, is refused with 64.");
    // The checks run after this function is gone, so VALUES and PROGRAMS are held by copy, while
    // RUN refers to the caller's CommandLine. The first check that fails sets the exit code and
    // the text and returns, so one run reports one mistake.
    parser->after = [app, &run, values, value_options, picture, headless, window, no_build, aspect_shots,
                     programs](CommandLine* l) {
        if (std::find(programs.begin(), programs.end(), run.name) == programs.end()) {
            l->exit_code = kUsageExitCode;
            l->text = "vgalab run: " + run.name + " is not a program of programs.txt" + Nearest(run.name, programs) +
                      " (" + JoinNames(programs) + ")";
            return;
        }
        // No name is no file: the run would look for ICE2.BMP in the caller's folder.
        if (*picture && run.picture.empty()) {
            l->exit_code = kUsageExitCode;
            l->text = "vgalab run: --picture needs a file name, not an empty one";
            return;
        }
        // Asked before any setting is stored, as the two would write opposite values to the same
        // variable below.
        if (*headless && *window) {
            l->exit_code = kUsageExitCode;
            l->text = "vgalab run: --headless and --window exclude each other";
            return;
        }
        for (size_t i = 0; i < value_options.size(); ++i) {
            // An option that was not given leaves its variable out of the settings. That differs
            // from an empty value: --keys= stores an empty string.
            if (!*value_options[i]) continue;
            std::string value = (*values)[i];
            // An empty name would be no output at all, and the run would seem to have written it.
            if (ValueOptions()[i].path && value.empty()) {
                l->exit_code = kUsageExitCode;
                l->text = std::string("vgalab run: ") + ValueOptions()[i].name + " needs a " +
                          (std::string_view(ValueOptions()[i].value_name) == "DIR" ? "folder" : "file") +
                          " name, not an empty one";
                return;
            }
            // In the scratch folder a relative path would name a place in it.
            if (ValueOptions()[i].path && !run.picture.empty() && !value.empty()) {
                std::error_code error;
                // With --picture and the launcher started in /work, --shots out/a is stored as
                // /work/out/a. If the absolute path cannot be had, the value stays as typed.
                // Without --picture the path is stored as typed too.
                const std::filesystem::path absolute = std::filesystem::absolute(value, error);
                if (!error) value = absolute.string();
            }
            run.settings[ValueOptions()[i].variable] = value;
        }
        if (*headless) run.settings[pc::kHeadlessVariable] = "1";
        if (*window) {
            // --window stores an outright 0 for headless, whereas leaving out both flags stores
            // nothing and so decides nothing here.
            run.settings[pc::kHeadlessVariable] = "0";
            run.settings[pc::kWindowVariable] = "1";
        }
        run.build = !*no_build;
        if (*aspect_shots) run.settings[pc::kAspectShotsVariable] = "1";
        // This gives a note, not an error, and the words stay in run.args, for a program may have
        // an option of the same name. In `run viewbmp --seed=5 x.bmp` the note names --seed.
        const std::vector<std::string> misplaced = LauncherOptionsAmong(*app, run.args);
        if (!misplaced.empty()) {
            l->notes.push_back("vgalab run: " + JoinNames(misplaced) + " after " + run.name + " go" +
                               (misplaced.size() == 1 ? "es" : "") + " to " + run.name +
                               " as it is; the launcher's options go before NAME");
        }
    };
}

// Builds the parser for COMMAND with its options bound to the matching request in LINE. Nothing is
// parsed yet: the fields are filled by the parse, and the rest by AFTER, so LINE has to outlive
// the Parser.
Parser MakeParser(Command command, CommandLine* line, const std::vector<std::string>& programs) {
    const CommandInfo* info = nullptr;
    for (const CommandInfo& i : kCommands) {
        if (i.command == command) info = &i;
    }
    Parser parser;
    parser.app = std::make_unique<CLI::App>(info->summary, std::string("vgalab ") + info->name);
    CLI::App& app = *parser.app;
    // Unknown options are reported by the launcher in its own words.
    app.allow_extras();
    // The width of the column of names; the lines of Wrapped, up to 64 characters, stand to its
    // right, which makes 88 in all.
    app.get_formatter()->column_width(24);
    switch (command) {
        case Command::kRun: AddRunOptions(&app, &parser, line, programs); break;
        case Command::kDemo: {
            DemoRequest& demo = line->demo;
            app.add_flag("--window", demo.window, "play the tour in the window; the page stays as it is");
            auto* out = app.add_option("--out", demo.out_dir,
                                       "the page's folder (default: out/demo): a new or empty one, or\n"
                                       "one an earlier demo wrote, replaced whole once the page is done")
                            ->type_name("DIR");
            auto* no_build = app.add_flag("--no-build")->description(kNoBuildHelp);
            app.add_flag("--aspect-shots", demo.aspect_shots, kAspectShotsHelp);
            app.add_flag("--check", demo.check,
                         "then open the page in headless Chromium: exit 1 when a picture\n"
                         "does not load or a program has no section");
            auto* screenshot = app.add_option("--screenshot", demo.screenshot,
                                              "then a picture of the page's top in headless Chromium, with a\n"
                                              "note of what it shows (the docs' is docs/demo_page.png); outside\n"
                                              "the page's folder, which the next demo replaces whole")
                                   ->type_name("FILE");
            parser.after = [&demo, out, no_build, screenshot](CommandLine* l) {
                demo.build = !*no_build;
                // *out asks whether the option was given, not what the field holds, so a folder
                // nobody named is no mistake.
                if (*out && demo.out_dir.empty()) {
                    l->exit_code = kUsageExitCode;
                    l->text = "vgalab demo: --out needs a folder name, not an empty one";
                    return;
                }
                if (*screenshot && demo.screenshot.empty()) {
                    l->exit_code = kUsageExitCode;
                    l->text = "vgalab demo: --screenshot needs a file name, not an empty one";
                    return;
                }
                // The chain gives one message even when several options clash with --window: with
                // both --check and --out it names --check.
                if (!demo.screenshot.empty() && demo.window) {
                    l->exit_code = kUsageExitCode;
                    l->text = "vgalab demo: --screenshot and --window exclude each other (the window writes no page)";
                } else if (demo.check && demo.window) {
                    l->exit_code = kUsageExitCode;
                    l->text = "vgalab demo: --check and --window exclude each other (--check reads the page)";
                } else if (*out && demo.window) {
                    l->exit_code = kUsageExitCode;
                    l->text = "vgalab demo: --out and --window exclude each other (the window writes no page)";
                }
            };
            break;
        }
        case Command::kBench: {
            BenchRequest& bench = line->bench;
            app.add_option("FILTER", bench.filter, "only the benchmarks whose names match this regular expression")
                ->type_name("");
            app.add_flag("--peers", bench.peers,
                         "the median, mean and threshold passes beside OpenCV's on one picture, one table");
            app.add_flag("--sweep", bench.sweep, "with --peers: every radius from 1 to 99");
            auto* no_build = app.add_flag("--no-build")->description(kNoBuildHelp);
            // The option says what to leave out and the field what to do, hence the negation, here
            // as in the other commands.
            parser.after = [&bench, no_build](CommandLine*) { bench.build = !*no_build; };
            break;
        }
        case Command::kBuild:
            app.footer("The release build, as `run`, `demo` and the first step of `test` use it.");
            break;
        case Command::kFuzz: {
            // Shared with the check below for the same reason as the values in AddRunOptions:
            // CLI11 fills the vector when this function has long returned.
            auto args = std::make_shared<std::vector<std::string>>();
            app.add_option("ARGS", *args, "SECONDS for each target (default 60), then the targets (default: all)")
                ->type_name("[SECONDS] [NAME...]");
            auto* no_build = app.add_flag("--no-build")->description("run the fuzz targets as they are built");
            app.footer(
                "Builds build-fuzz/ with clang (libFuzzer, ASan + UBSan) and runs the targets side by\n"
                "side (VGALAB_JOBS at a time), each on a working copy of its corpus in out/fuzz/NAME/,\n"
                "where new inputs stay; one line per target: executions, crashes, the slowest input.\n"
                "Exit 1 when a target crashed, with the path of the input; 130 after Ctrl-C.");
            parser.after = [args, no_build](CommandLine* l) {
                l->fuzz.build = !*no_build;
                // Seconds and target names arrive in one list, which ParseFuzzArguments takes
                // apart into the request. When it gives false, the text it was handed goes out
                // with the usage code.
                if (!ParseFuzzArguments(*args, &l->fuzz, &l->text)) l->exit_code = kUsageExitCode;
            };
            break;
        }
        // ParseCommandLine deals with these three before it makes a parser; they stand here to
        // complete the switch.
        case Command::kTest:
        case Command::kHelp:
        case Command::kImport: break;
    }
    return parser;
}

// --OPTION= as --OPTION and an empty word: CLI11 would take the next argument
// for its value. Up to the first positional when the rest is a program's.
std::vector<std::string> EmptyValuesApart(const CLI::App& app, const std::vector<std::string>& args,
                                          bool positionals_end_options) {
    std::vector<std::string> apart;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool long_option = arg.size() > 2 && arg.starts_with("--");
        // From a bare -- on, and for run from the program's name on, the words are copied as they
        // are: a program must get its own --name= unchanged, even where the launcher has an option
        // of that name.
        if (arg == "--" || (!long_option && !arg.starts_with("-") && positionals_end_options)) {
            apart.insert(apart.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        const size_t equals = long_option ? arg.find('=') : std::string::npos;
        const CLI::Option* option = long_option ? app.get_option_no_throw(arg.substr(0, equals)) : nullptr;
        // A flag expects no value, so something like --headless= is not split but left for CLI11
        // to judge.
        const bool takes_value = option && option->get_items_expected_min() > 0;
        // In --keys= the sign is at 6 and the size is 7, so this holds and the option goes on as
        // two words. Without a sign, npos + 1 wraps round to 0, which is not the size of any
        // option that gets here.
        if (takes_value && equals + 1 == arg.size()) {
            apart.push_back(arg.substr(0, equals));
            apart.emplace_back();
            continue;
        }
        apart.push_back(arg);
        // The value goes along with its option. In `--keys Esc --shots= viewbmp` the word Esc
        // would otherwise pass for the program's name, and --shots= after it would be copied
        // without being split.
        if (takes_value && equals == std::string::npos && i + 1 < args.size()) apart.push_back(args[++i]);
    }
    return apart;
}

// The first thing CLI11 could not place, in the launcher's words.
std::string Unexpected(const std::vector<std::string>& remaining) {
    const std::string& first = remaining.front();
    // --foo=3 is named as --foo, since the value is not what is wrong; a lone - counts as an
    // argument.
    if (first.size() > 1 && first[0] == '-') return "unknown option " + first.substr(0, first.find('='));
    return "unexpected argument " + first;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& programs) {
    CommandLine line;
    // LINE is captured by reference and returned as a copy, so what was filled in before the
    // mistake, such as the command, stays in the result beside the message.
    auto fail = [&line](const std::string& message) {
        line.exit_code = kUsageExitCode;
        line.text = message;
        return line;
    };
    auto help = [&line](const std::string& text) {
        line.exit_code = 0;
        line.text = text;
        return line;
    };
    if (args.empty()) return fail("vgalab: which command? (" + CommandNames() + "; ./vgalab help shows them)");
    std::string name = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (name == "-h" || name == "--help") {
        if (rest.empty()) return help(MainUsage());
        // `--help demo` goes on as `help demo`, so both forms share the code below.
        name = "help";
    } else if (name.size() > 1 && name[0] == '-') {
        return fail("vgalab: unknown option " + name + " (options go after the command: ./vgalab help)");
    }
    const CommandInfo* info = FindCommand(name);
    if (!info) {
        return fail("vgalab: " + name + " is not a command" + Nearest(name, CommandList()) + " (" + CommandNames() +
                    ")");
    }
    if (info->command == Command::kHelp) {
        if (rest.empty()) return help(MainUsage());
        if (rest.size() > 1) return fail("vgalab help: one command at a time");
        info = FindCommand(rest[0]);
        // help is refused as its own subject: it has no options to show, and MakeParser sets up
        // none for it.
        if (!info || info->command == Command::kHelp) {
            std::vector<std::string> commands = CommandList();
            std::erase(commands, "help");  // help tells of the others
            return fail("vgalab help: " + rest[0] + " is not a command" + Nearest(rest[0], commands) + " (" +
                        CommandNames() + ")");
        }
        if (info->command == Command::kTest) {
            line.command = Command::kTest;
            // The options of test are not declared here, so the request turns into `test --help`
            // and whatever takes these arguments answers it.
            line.test_args = {"--help"};
            return line;
        }
        if (info->command == Command::kImport) {
            line.command = Command::kImport;
            line.import_args = {"--help"};  // vgalab-import's own help
            return line;
        }
        // The parser is built for its help text alone. Nothing is parsed and no check runs, so the
        // requests in LINE stay as they were made.
        return help(MakeParser(info->command, &line, programs).app->help());
    }
    line.command = info->command;
    if (line.command == Command::kTest) {
        line.test_args = rest;  // the script's own options
        return line;
    }
    if (line.command == Command::kImport) {
        // A first --no-build is the launcher's; the rest vgalab-import parses.
        line.import_build = rest.empty() || rest[0] != "--no-build";
        // `import --no-build a.png` drops the first word, `import a.png --no-build` drops none:
        // there the option goes on with the other arguments.
        line.import_args.assign(rest.begin() + (line.import_build ? 0 : 1), rest.end());
        return line;
    }
    Parser parser = MakeParser(line.command, &line, programs);
    // Only run takes a program whose arguments start at the first positional. For bench and fuzz
    // an option may follow one, so their words are looked at to the end.
    rest = EmptyValuesApart(*parser.app, rest, line.command == Command::kRun);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(rest.rbegin(), rest.rend());
    // ParseError is the base class of the other exceptions caught here, so its handler has to stay
    // last.
    try {
        parser.app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        return help(parser.app->help());
    } catch (const CLI::RequiredError&) {
        // The NAME of run is the only required argument, hence the fixed wording. With words left
        // over, as in `run --bogus`, this handler returns nothing and the unknown option is
        // reported below instead, being the likelier mistake.
        if (parser.app->remaining().empty()) return fail("vgalab run: which program? (" + JoinNames(programs) + ")");
    } catch (const CLI::ArgumentMismatch& e) {
        const std::string what = e.what();
        // Of CLI11's message the part before the first colon is kept, and the launcher's own words
        // follow it.
        return fail("vgalab " + name + ": " + what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError& e) {
        return fail("vgalab " + name + ": " + e.what());
    }
    // allow_extras lets the parse succeed with words it could not place, so they have to be asked
    // for here; otherwise a mistyped option would pass in silence.
    if (!parser.app->remaining().empty()) {
        return fail("vgalab " + name + ": " + Unexpected(parser.app->remaining()) + " (./vgalab " + name +
                    " --help shows the options)");
    }
    // Last, because the checks read the fields and options the parse has filled; they may still
    // turn LINE into an error.
    if (parser.after) parser.after(&line);
    return line;
}

}  // namespace launcher
