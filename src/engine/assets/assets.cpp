/*
 * Finds asset files under an ordered list of roots and serves them as text, JSON or cached
 * templates. LoadJson and LoadTemplate go through LoadText, which goes through Resolve, and
 * failures are gathered by ReportError. All of it shares one AssetState. Changing the roots clears
 * the template cache, since the same path may now lead to another file.
 */
#include "engine/assets/assets.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/assets/template.h"
#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct AssetState {
    std::vector<std::string> roots{CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR};
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;
    std::set<std::string, std::less<>> missingTemplates;
    std::vector<std::string> errors;
    std::set<std::string> logged;
    uint64_t generation = 0;  // rises whenever the cache is dropped
};

// Built on first use, so it also works when called while other static objects are being
// initialised.
AssetState& State() {
    static AssetState s;
    return s;
}

bool SafeRelative(std::string_view path) {
    // Asset paths come from data files: keep them inside the roots.
    if (path.empty() || path.front() == '/') return false;
    // Tests the plain text, so "Level/../x" is refused, and so is a file name like "a..b".
    return path.find("..") == std::string_view::npos;
}

}  // namespace

const std::vector<std::string>& Assets::Roots() { return State().roots; }
void Assets::SetRoots(std::vector<std::string> roots) {
    State().roots = std::move(roots);
    ClearCache();
}
void Assets::AddRootFront(std::string root) {
    auto& r = State().roots;
    r.insert(r.begin(), std::move(root));
    ClearCache();
}

std::optional<std::string> Assets::Resolve(std::string_view path) {
    if (!SafeRelative(path)) return std::nullopt;
    // The first root with a match wins, and within a root the exact name comes before the ".json"
    // one. An x.json in an earlier root therefore hides a plain x in a later one.
    for (const std::string& root : State().roots) {
        fs::path p = fs::path(root) / std::string(path);
        // With an error_code, is_regular_file does not throw; a path it cannot examine counts as
        // absent.
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
        fs::path pj = p;
        // += extends the file name itself ("Map1" to "Map1.json"), where / would look inside a
        // directory.
        pj += ".json";
        if (fs::is_regular_file(pj, ec)) return pj.string();
    }
    return std::nullopt;
}

bool Assets::Exists(std::string_view path) { return Resolve(path).has_value(); }

std::optional<std::string> Assets::LoadText(std::string_view path, bool quiet) {
    auto file = Resolve(path);
    if (!file) {
        if (!quiet) ReportError("asset \"" + std::string(path) + "\" not found");
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        if (!quiet) ReportError(*file + ": cannot be read");
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<Json> Assets::LoadJson(std::string_view path) {
    auto text = LoadText(path);
    if (!text) return std::nullopt;
    std::string error;
    auto j = ParseJson(*text, &error);
    if (!j) ReportError(std::string(path) + ": broken JSON: " + error);
    return j;
}

// The cache owns the template; the pointer holds until ClearCache. Failures are remembered as
// well, so a file added later is not noticed before the cache is cleared.
const Template* Assets::LoadTemplate(std::string_view path) {
    AssetState& s = State();
    if (auto it = s.templates.find(path); it != s.templates.end()) return it->second.get();
    if (s.missingTemplates.count(path)) return nullptr;
    // Quiet, so that the template message below is the only report.
    auto text = LoadText(path, true);
    if (!text) {
        ReportError("template \"" + std::string(path) + "\" not found");
        s.missingTemplates.emplace(path);
        return nullptr;
    }
    auto t = Template::Parse(std::string(path), *text);
    if (!t) {
        s.missingTemplates.emplace(path);
        return nullptr;
    }
    const Template* raw = t.get();
    s.templates.emplace(std::string(path), std::move(t));
    return raw;
}

uint64_t Assets::CacheGeneration() { return State().generation; }

// Destroys every loaded template, so pointers from LoadTemplate dangle afterwards; the raised
// generation tells their holders to load again. Clearing `logged` lets a repeated fault be logged
// anew, while errors not yet taken are kept.
void Assets::ClearCache() {
    ++State().generation;
    State().templates.clear();
    State().missingTemplates.clear();
    State().logged.clear();
}

std::vector<std::string> Assets::TakeErrors() {
    std::vector<std::string> out;
    out.swap(State().errors);
    return out;
}

void Assets::ReportError(const std::string& message) {
    AssetState& s = State();
    // Kept for tests and tools; bounded so a broken template copied all game long cannot grow it.
    if (s.errors.size() < 10000) s.errors.push_back(message);
    // A template with a bad field instantiated 300 times logs once.
    if (s.logged.insert(message).second) log::Error("{}", message);
}

}  // namespace engine
