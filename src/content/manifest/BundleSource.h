#pragma once

#include "base/async/Task.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

class BundleManifest;

/// When the client updates a source. The numbers are stored and sent.
enum class UpdateType : int32_t {
    UpdateDisabled = 0,
    UpdateOnDemand = 1,
    UpdateInLogo = 2,
    UpdateInGame = 3,
    UpdateInStore = 4
};

/// A family of manifests, with the versions of it that are live. Make it with make_shared.
class BundleSource : public std::enable_shared_from_this<BundleSource> {
public:
    static constexpr std::string_view VersionSeparator = ";,";

    std::string name;
    /// One decimal number, or several with separators.
    std::string version;
    UpdateType update_type = UpdateType::UpdateDisabled;
    /// The package's manifest of this source is loaded at start-up.
    bool autoLoad = false;
    /// In ascending version order. Absent until a pull starts and after a failed one; empty while it runs.
    std::optional<std::vector<std::shared_ptr<BundleManifest>>> manifests;

    BundleSource() = default;
    BundleSource(std::string sourceName, std::string versions, UpdateType type, bool loadAtStart = false)
        : name(std::move(sourceName)), version(std::move(versions)), update_type(type), autoLoad(loadAtStart) {}

    /// What was pulled does not count.
    [[nodiscard]] bool Equals(const BundleSource* source) const noexcept;
    /// The versions, trimmed, in the order given. A part that is not a number, as the empty one after a separator at the
    /// end, names no manifest: it is skipped, with a warning.
    [[nodiscard]] std::vector<std::string> SplitVersions() const;
    /// A single version as it stands, or the highest of a list; empty for a list without a number.
    [[nodiscard]] std::string LatestVersion() const;

    /// Pulls all versions side by side, once; a call during the pull shares its outcome, one after a failure retries.
    Base::Task<> PullBundleManifest();

private:
    Base::Task<> PullVersions();

    Base::Task<> m_Pull;
};

} // namespace KVN::ResourceManagement
