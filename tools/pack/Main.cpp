/*
 * Runs the kvn-pack command line. Each Add function registers one subcommand whose options are
 * bound to fields of the single Options object in main, and whose callback does the work from
 * those fields. CLI11 runs the callback inside app.parse, so errors from the work surface there
 * too and become a message on stderr and a failing exit code. Output reaches the disk through
 * WriteOutput, the troop callback, or the Pack functions for content and keys.
 */
#include "base/Exception.h"
#include "base/io/File.h"
#include "pack/Bundles.h"
#include "pack/Classes.h"
#include "pack/Content.h"
#include "pack/Signing.h"
#include "pack/Tables.h"
#include "pack/Troop.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace {

using namespace KVN;

/// The values of every command's options. Only one command runs.
struct Options {
    std::string Root = ".";
    std::vector<std::string> Sources;
    // The positional argument of four commands: a description for content, a source file for
    // compile, an asset path for references and an image for sign.
    std::string Input;
    std::string Output;
    std::string Name;
    std::string Kind = "module";
    std::string PrivateKey;
    std::string PublicKey;
    std::string Package;
    std::string Cdn;
    std::string Platform = "android";
    // Empty unless --version is given, so that any number, 0 included, can override the
    // description.
    std::optional<int64_t> Version;
};

void WriteOutput(const Options& options, Base::ByteView bytes) {
    // The folder comes first, since a file cannot be created in one that does not exist.
    Base::Directory::CreateParent(options.Output);
    Base::File::WriteAtomic(options.Output, bytes);
}

void AddBundle(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("bundle", "Pack source files and folders into one bundle");
    command->add_option("--root", options.Root, "The folder that asset paths start from");
    command->add_option("-o,--output", options.Output, "The bundle file")->required();
    command->add_option("sources", options.Sources, "Files and folders below the root")->required();
    // The lambda refers to the Options of main and runs during parse, after this function has
    // returned, so that object must live until the parse is over.
    command->callback([&] { WriteOutput(options, Pack::BuildBundle(options.Root, options.Sources)); });
}

// The order limits what a refusal leaves behind. Versions are overridden first, so that the check
// sees the final ones; an outdated source stops the run before anything is built; and Publish
// comes before WritePackage, so a version conflict leaves the package folder as it was. Without
// --cdn and --package the content is built and then dropped, which still reports errors in the
// description.
void PackContent(const Options& options) {
    std::vector<Pack::SourceDescription> sources = Pack::ParseDescription(Base::File::ReadText(options.Input));
    for (Pack::SourceDescription& source : sources) {
        source.Version = options.Version.value_or(source.Version);
    }
    if (!options.Cdn.empty()) {
        Pack::RefuseOlderThanPublished(sources, options.Cdn, options.Platform);
    }
    const std::vector<Pack::BuiltSource> built = Pack::BuildContent(options.Root, sources);
    if (!options.Cdn.empty()) {
        for (const Pack::PublishedSource& source : Pack::Publish(built, options.Cdn, options.Platform)) {
            fmt::print("{} version {} of '{}' in {}: {} bundles, {} of them new\n", source.Again ? "Kept" : "Published",
                       source.Version, source.Name, options.Cdn, source.Bundles, source.NewBundles);
        }
    }
    if (!options.Package.empty()) {
        Pack::WritePackage(built, options.Package);
        for (const Pack::BuiltSource& source : built) {
            // WritePackage is given all sources, but those marked as not packaged are left out of
            // the report.
            if (source.Description.Packaged) {
                fmt::print("Packaged version {} of '{}' in {}\n", source.Description.Version, source.Description.Name,
                           options.Package);
            }
        }
    }
}

void AddContent(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("content", "Build bundles and manifests for the package and the CDN");
    command->add_option("--root", options.Root, "The folder that asset paths start from");
    command->add_option("--package", options.Package, "The package folder, whose AssetBundles is replaced");
    command->add_option("--cdn", options.Cdn, "The CDN tree, which keeps its earlier versions");
    command->add_option("--platform", options.Platform, "The CDN's platform folder")->capture_default_str();
    command->add_option("--version", options.Version, "Overrides the version of every source");
    command->add_option("description", options.Input, "The JSON file of sources and bundles")->required();
    command->callback([&] { PackContent(options); });
}

void AddCompile(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("compile", "Build one binary table or language file");
    command->add_option("-o,--output", options.Output, "The binary file")->required();
    command->add_option("source", options.Input, "A .table or .lang file")->required();
    command->callback([&] { WriteOutput(options, Pack::CompileFile(options.Input)); });
}

void AddReferences(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("references", "List the assets that an asset refers to");
    command->add_option("--root", options.Root, "The folder that asset paths start from");
    command->add_option("asset", options.Input, "An asset path")->required();
    command->callback([&] {
        for (const std::string& path : Pack::ListReferences(options.Root, options.Input)) {
            fmt::print("{}\n", path);
        }
    });
}

void AddSign(CLI::App& app, Options& options) {
    // Static because the callback uses the map after this function has returned. IsMember limits
    // --kind to its keys, and the default "module" is one of them, so at() finds an entry.
    static const std::map<std::string, Engine::CodeKind> s_Kinds{{"module", Engine::CodeKind::Module},
                                                                 {"patch", Engine::CodeKind::Patch},
                                                                 {"metadata", Engine::CodeKind::Metadata}};
    CLI::App* command = app.add_subcommand("sign", "Wrap code in a signed container");
    command->add_option("--kind", options.Kind, "What the file is")->check(CLI::IsMember(s_Kinds));
    command->add_option("--name", options.Name, "The module's name")->required();
    command->add_option("--key", options.PrivateKey, "The private key file")->required();
    command->add_option("-o,--output", options.Output, "The container file")->required();
    command->add_option("image", options.Input, "The shared object or metadata file")->required();
    command->callback([&] {
        const Base::Bytes image = Base::File::ReadBytes(options.Input);
        WriteOutput(options, Pack::Sign(s_Kinds.at(options.Kind), options.Name, image, options.PrivateKey));
    });
}

void AddTroop(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("troop", "Bake the sample soldier into a vertex-animated template");
    command->add_option("-o,--output", options.Output, "The folder that asset paths start from")->required();
    // Here the output option names a folder, and the baked paths are appended to it.
    command->callback([&] {
        for (const auto& [path, content] : Pack::BakeTroop()) {
            const std::string file = options.Output + "/" + path;
            Base::Directory::CreateParent(file);
            Base::File::WriteAtomic(file, Base::AsBytes(content));
        }
    });
}

void AddKeygen(CLI::App& app, Options& options) {
    CLI::App* command = app.add_subcommand("keygen", "Make a key pair for signing code");
    command->add_option("--private", options.PrivateKey, "The private key file; kept if it exists")->required();
    command->add_option("--public", options.PublicKey, "The public key file")->required();
    command->callback([&] { Pack::GenerateKeys(options.PrivateKey, options.PublicKey); });
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("Builds the content and code that the KVN client downloads.", "kvn-pack");
    app.require_subcommand(1);
    Options options;
    // Both are set before parse, because the callbacks that build content run inside it.
    Pack::SetKnownClasses(&Pack::IsKnownClass);
    Pack::SetKnownFields(&Pack::IsKnownField);
    for (const auto add : {&AddBundle, &AddContent, &AddCompile, &AddReferences, &AddSign, &AddTroop, &AddKeygen}) {
        add(app, options);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // This handler must come first, because ParseError derives from std::exception as well. A
        // request for --help also arrives here; exit prints the text and returns 0 for it.
        return app.exit(error);
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-pack: {}\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
