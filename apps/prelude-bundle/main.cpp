// prelude-bundle: builds a content description into bundles, a package and a content-server
// tree; makes signing keys; inspects bundles and snapshots.
// Exit codes: 0 done, 2 wrong command line, 3 a mistake in the sources or an unusable input
// (the message names the file and the line), 4 the output cannot be written.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/prelude-bundle/BundleBuild.h"
#include "apps/prelude-bundle/Depfile.h"
#include "apps/prelude-bundle/Inspect.h"
#include "apps/prelude-bundle/ModuleSigner.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    using namespace prelude::bundletool;
    prelude::Log::SetConsole(false);
    CLI::App app{"Builds and inspects asset bundles"};
    app.require_subcommand(1);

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

    std::filesystem::path first, second;
    auto* inspect = app.add_subcommand("inspect", "list a bundle, print a snapshot, or diff two snapshots");
    inspect->require_subcommand(1);
    auto* list = inspect->add_subcommand("bundle", "list a bundle's assets");
    list->add_option("file", first)->required();
    auto* snapshot = inspect->add_subcommand("snapshot", "print an asset hash snapshot");
    snapshot->add_option("file", first)->required();
    auto* diff = inspect->add_subcommand("diff", "the bundles a client on OLD downloads to reach NEW");
    diff->add_option("old", first)->required();
    diff->add_option("new", second)->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help is a parse "error" that exits 0; every real one is a wrong command line.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (*buildCmd) {
        if (!quiet) build.progress = [](const std::string& line) { std::cerr << line << "\n"; };
        try {
            auto result = Build(build);
            if (!depfile.empty()) WriteDepfile(depfile, result.packageSnapshot(), result.inputs);
            std::cout << "built version " << result.snapshot.version << ": " << result.snapshot.datas.size() << " bundles\n"
                      << "  package: " << result.packageRoot.string() << "\n  server:  " << result.serverFolder.string() << "\n";
            return 0;
        } catch (const ContentError& e) {
            std::cerr << e.what() << "\n";
            return 3;
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 4;
        }
    }
    if (*keygen) {
        std::error_code ec;
        if (ifMissing && std::filesystem::exists(privateKey, ec)) return 0;
        std::string error;
        if (!ModuleSigner::Generate(privateKey, publicKey, error)) {
            std::cerr << error << "\n";
            return 4;
        }
        return 0;
    }
    bool ok = *list ? InspectBundle(first, std::cout, std::cerr)
            : *snapshot ? InspectSnapshot(first, std::cout, std::cerr)
                        : DiffSnapshots(first, second, std::cout, std::cerr);
    return ok ? 0 : 3;
}
