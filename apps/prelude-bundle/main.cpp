// prelude-bundle: builds a content description into bundles, a package and a content-server
// tree; makes signing keys; inspects bundles and snapshots.
// Exit codes: 0 done, 2 wrong command line, 3 a mistake in the sources or an unusable input
// (the message names the file and the line), 4 the output cannot be written.
#include <iostream>
#include <string_view>

#include <CLI/CLI.hpp>

#include "apps/prelude-bundle/BundleBuild.h"
#include "apps/prelude-bundle/Depfile.h"
#include "apps/prelude-bundle/Inspect.h"
#include "apps/prelude-bundle/ModuleSigner.h"
#include "engine/core/Log.h"
#include "engine/core/UsageError.h"
#include "engine/core/Version.h"

namespace {

constexpr int kExitUsage = 2;

// CLI11 takes an unknown verb for a stray argument; name it as what it is.
std::string UnknownVerb(const CLI::App& app, int argc, char** argv) {
    // Follows the words down the command tree. For "inspect bundel x" the first word moves the
    // level to inspect, the second matches nothing there, and the text becomes "unknown command
    // inspect 'bundel' (one of: bundle, snapshot, diff)".
    const CLI::App* level = &app;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // After an option it is unclear whether the next word is a verb or the option's value, so
        // the search gives up; the empty answer makes main print CLI11's own message.
        if (word.starts_with('-')) return {};
        // A command without subcommands takes its words as arguments, such as the description of
        // build, so they cannot be unknown verbs. The empty filter makes CLI11 return every
        // subcommand, not just the parsed ones.
        if (level->get_subcommands({}).empty()) return {};
        const CLI::App* next = nullptr;
        for (const CLI::App* sub : level->get_subcommands({}))
            if (sub->get_name() == word) next = sub;
        if (!next) {
            std::string verbs;
            for (const CLI::App* sub : level->get_subcommands({})) verbs += (verbs.empty() ? "" : ", ") + sub->get_name();
            std::string where = level == &app ? "" : " " + level->get_name();
            return "unknown command" + where + " '" + std::string(word) + "' (one of: " + verbs + ")";
        }
        level = next;
    }
    return {};
}

}  // namespace

// Declares the command line, parses it, then runs the one chosen command. Results go to stdout,
// progress and errors to stderr, so a script can read the output by itself.
int main(int argc, char** argv) {
    using namespace prelude::bundletool;
    prelude::Log::SetConsole(false);
    // The loaders log why an input is unusable; the tool reports that line itself.
    prelude::Log::StartCapture();
    CLI::App app{"Builds and inspects asset bundles"};
    app.require_subcommand(1);
    app.set_version_flag("--version", prelude::VersionLine("prelude-bundle"), "print the version and the module ABI version, then exit");

    // CLI11 keeps references to the variables bound below and fills them during parse, so they
    // have to live at least until then.
    BuildOptions build;
    bool quiet = false;
    auto* buildCmd = app.add_subcommand("build", "build a content description into a package and a content-server tree");
    buildCmd->add_option("description", build.description, "the content description file")->required()->check(CLI::ExistingFile);
    buildCmd->add_option("--out", build.out, "output folder (package/ and server/ are made in it)")->required();
    buildCmd->add_option("--server", build.serverRoot, "root of the content-server tree (default: OUT/server)");
    buildCmd->add_option("--key", build.signingKey, "Ed25519 private key (PEM) that signs code modules")->check(CLI::ExistingFile);
    buildCmd->add_option("--platform", build.platform, "platform folder of the content-server tree")->capture_default_str();
    buildCmd->add_flag("--quiet", quiet, "no progress lines");
    std::filesystem::path depfile;
    buildCmd->add_option("--depfile", depfile, "also write the files the build read, in make's form, for build systems");

    std::filesystem::path privateKey, publicKey;
    auto* keygen = app.add_subcommand("keygen", "make an Ed25519 key pair for signing code modules");
    keygen->add_option("--private", privateKey, "private key file to write (PEM, owner-only)")->required();
    keygen->add_option("--public", publicKey, "public key file to write (hex)")->required();
    bool ifMissing = false;
    keygen->add_flag("--if-missing", ifMissing, "keep an existing key pair instead of refusing");

    // Three subcommands share `first`. That works because inspect requires exactly one of them, so
    // a single one fills it.
    std::filesystem::path first, second;
    auto* inspect = app.add_subcommand("inspect", "list a bundle, print a snapshot, or diff two snapshots");
    inspect->require_subcommand(1);
    // Given before or after the inspected files.
    inspect->fallthrough();
    bool json = false;
    inspect->add_flag("--json", json, "one JSON document for scripts instead of lines for a person");
    auto* list = inspect->add_subcommand("bundle", "list a bundle's assets");
    list->add_option("file", first)->required();
    auto* snapshot = inspect->add_subcommand("snapshot", "print an asset hash snapshot");
    snapshot->add_option("file", first)->required();
    auto* diff = inspect->add_subcommand("diff", "the bundles a client on OLD downloads to reach NEW");
    diff->add_option("old", first)->required();
    diff->add_option("new", second)->required();

    // The help and version exceptions derive from ParseError, so their handlers must stand before
    // the general one; otherwise asking for help would end as a usage error with exit code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        // For this exception what() holds the version text itself, printed here to stdout.
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string verb = UnknownVerb(app, argc, argv);
        std::cerr << prelude::UsageErrorLine("prelude-bundle", verb.empty() ? e.what() : verb) << "\n";
        return kExitUsage;
    }

    // A CLI::App converts to true when its command was given on the line.
    if (*buildCmd) {
        if (!quiet) build.progress = [](const std::string& line) { std::cerr << line << "\n"; };
        // What the file system raises beyond the build's own checks (a folder that vanishes
        // while it is listed) is output that cannot be written too.
        try {
            auto result = Build(build);
            if (!result) {
                // The cause decides both the wording and the exit code: a mistake in the sources
                // is printed by MistakeLine and gives 3, any other cause gives 4.
                const bool inSources = result.error().cause == BuildError::Cause::Sources;
                std::cerr << (inSources ? MistakeLine(result.error()) : result.error().Text()) << "\n";
                return inSources ? 3 : 4;
            }
            // Written only after a successful build, since the list of inputs comes from its
            // result. If this fails the exit code is 4, although the build itself has finished.
            if (!depfile.empty())
                if (auto written = WriteDepfile(depfile, result->packageSnapshot(), result->inputs); !written) {
                    std::cerr << written.error().Text() << "\n";
                    return 4;
                }
            std::cout << "built version " << result->snapshot.version << ": " << result->snapshot.datas.size() << " bundles\n"
                      << "  package: " << result->packageRoot.string() << "\n  server:  " << result->serverFolder.string() << "\n";
            return 0;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 4;
        }
    }
    if (*keygen) {
        std::error_code ec;
        // Only the private key file is looked at. With the flag, a repeated run succeeds and
        // changes nothing; without it, Generate refuses the existing file and the exit code is 4.
        if (ifMissing && std::filesystem::exists(privateKey, ec)) return 0;
        if (auto made = ModuleSigner::Generate(privateKey, publicKey); !made) {
            std::cerr << made.error().Text() << "\n";
            return 4;
        }
        return 0;
    }
    // Neither build nor keygen was chosen, and one command is required, so this is inspect. In the
    // same way diff needs no test of its own below: it is what remains after bundle and snapshot.
    InspectFormat format = json ? InspectFormat::Json : InspectFormat::Text;
    bool ok = *list ? InspectBundle(first, format, std::cout, std::cerr)
            : *snapshot ? InspectSnapshot(first, format, std::cout, std::cerr)
                        : DiffSnapshots(first, second, format, std::cout, std::cerr);
    return ok ? 0 : 3;
}
