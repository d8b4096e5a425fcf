#include "content/manifest/BundleSource.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "content/download/TaskCancelExtension.h"
#include "content/manifest/BundleManifestRequest.h"
#include <map>

namespace KVN::ResourceManagement {
namespace {

/// Ascending; equal numbers keep their order.
std::multimap<int64_t, std::string> OrderByValue(const std::vector<std::string>& versions) {
    std::multimap<int64_t, std::string> ordered;
    for (const std::string& version : versions) {
        ordered.emplace(Base::Parse<int64_t>(version), version);
    }
    return ordered;
}

} // namespace

bool BundleSource::Equals(const BundleSource* source) const noexcept {
    return source && name == source->name && version == source->version && update_type == source->update_type &&
           autoLoad == source->autoLoad;
}

std::vector<std::string> BundleSource::SplitVersions() const {
    std::vector<std::string> versions = Base::SplitAny(version, VersionSeparator);
    for (std::string& piece : versions) {
        piece = std::string(Base::Trim(piece));
    }
    return versions;
}

std::string BundleSource::LatestVersion() const {
    if (version.find_first_of(VersionSeparator) == std::string::npos) {
        return version;
    }
    return OrderByValue(SplitVersions()).rbegin()->second;
}

Base::Task<> BundleSource::PullBundleManifest() {
    if (!m_Pull.IsCompleted()) {
        return m_Pull;
    }
    if (manifests) {
        return {};
    }
    m_Pull = PullVersions();
    return m_Pull;
}

Base::Task<> BundleSource::PullVersions() {
    manifests.emplace();
    try {
        const Base::CancellationSource siblings;
        std::vector<std::shared_ptr<BundleManifestRequest>> requests;
        std::vector<Base::Task<>> pulls;
        for (const auto& [number, text] : OrderByValue(SplitVersions())) {
            requests.push_back(BundleManifestRequest::Get(name, text));
            pulls.push_back(requests.back()->Send(siblings.Token()));
        }
        co_await TaskCancelExtension::WhenAllLinked(pulls, siblings);
        manifests.emplace();
        for (const auto& request : requests) {
            if (request->data()) {
                manifests->push_back(request->data());
            }
        }
    } catch (...) {
        manifests.reset();
        throw;
    }
}

} // namespace KVN::ResourceManagement
