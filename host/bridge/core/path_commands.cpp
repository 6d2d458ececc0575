/*
 * Path commands that work on text: apart from resolve, which reads the current folder, and
 * resolve_directory, which starts from folders the host supplied, they need nothing but their
 * arguments. Two adapters, one for a single path and one for a list, read the arguments and send
 * the answer, so that the operations only compute. Most results pass through one normalizing step
 * that gives equal places equal spelling.
 */
#include <filesystem>

#include "bridge/core/core_commands.hpp"

namespace palumeno::bridge {
namespace {

namespace fs = std::filesystem;

// A command on one path argument.
Command onPath(std::function<Result<Json>(const fs::path&, const Call&)> operation) {
  return [operation](const Call& call) {
    auto path = call.arg<std::string>("path");
    if (!path) return call.fail(path.error());
    auto result = operation(fs::path(*path), call);
    result ? call.ok(*result) : call.fail(result.error());
  };
}

// A command on a list of path arguments.
Command onPaths(std::function<fs::path(const std::vector<std::string>&)> operation) {
  return [operation](const Call& call) {
    auto paths = call.arg<std::vector<std::string>>("paths");
    if (!paths) return call.fail(paths.error());
    call.ok(operation(*paths).string());
  };
}

// Purely lexical: "a/./b/../c/" becomes "a/c" without looking at the disk, so symbolic links are
// not followed. An empty path becomes ".".
std::string normalized(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  // "a/b/" and "a/b" name the same place; keep the root's slash.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

}  // namespace

CommandSet pathCommands(const CoreContext& context) {
  return {
      {"basename", onPath([](const fs::path& path, const Call& call) -> Result<Json> {
         // Normalizing first makes "a/b/" yield "b"; the raw path would have an empty file name.
         std::string name = fs::path(normalized(path)).filename().string();
         if (name.empty() || name == "." || name == "..") return Error{"path has no file name"};
         // The suffix is compared as plain text, dot included: "x.tar.gz" with ".gz" gives
         // "x.tar". A name equal to the suffix is kept whole, so the answer is never empty.
         if (auto ext = call.args().value("ext", std::string()); !ext.empty() && name.ends_with(ext) && name != ext)
           name.resize(name.size() - ext.size());
         return Json(name);
       })},
      {"dirname", onPath([](const fs::path& path, const Call&) -> Result<Json> {
         // Without normalizing, the parent of "a/b/" would be "a/b" instead of "a". A bare "a" has
         // no parent and fails, while the root is its own parent.
         fs::path parent = fs::path(normalized(path)).parent_path();
         if (parent.empty()) return Error{"path has no parent"};
         return Json(parent.string());
       })},
      {"extname", onPath([](const fs::path& path, const Call&) -> Result<Json> {
         // Only the last extension counts, so "x.tar.gz" gives "gz"; a leading dot starts no
         // extension, so ".profile" fails.
         std::string ext = path.extension().string();
         if (ext.empty()) return Error{"path has no extension"};
         return Json(ext.substr(1));
       })},
      {"is_absolute",
       onPath([](const fs::path& path, const Call&) -> Result<Json> { return Json(path.is_absolute()); })},
      {"normalize", onPath([](const fs::path& path, const Call&) -> Result<Json> { return Json(normalized(path)); })},
      {"join", onPaths([](const std::vector<std::string>& paths) {
         fs::path joined;
         // An absolute part replaces what was joined before it: "a" then "/b" gives "/b". An empty
         // list ends as ".".
         for (const auto& part : paths) joined /= part;
         return fs::path(normalized(joined));
       })},
      {"resolve", onPaths([](const std::vector<std::string>& paths) {
         fs::path resolved = fs::current_path();
         for (const auto& part : paths) resolved /= part;
         return fs::path(normalized(resolved));
       })},
      {"resolve_directory",
       [directories = context.directories](const Call& call) {
         auto directory = call.arg<std::string>("directory");
         if (!directory) return call.fail(directory.error());
         auto base = directories.find(*directory);
         if (base == directories.end()) return call.fail("unknown directory " + *directory);
         std::string path = call.args().value("path", std::string());
         call.ok(path.empty() ? base->second : normalized(fs::path(base->second) / path));
       }},
  };
}

}  // namespace palumeno::bridge
