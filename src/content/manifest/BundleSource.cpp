/*
 * Turns a source's version text into numbers in ascending order and pulls one manifest for each,
 * side by side. SplitVersions filters the text, OrderByValue sorts the parts, and PullVersions
 * starts the requests and gathers their results. The running task and the manifests field together
 * decide whether a call joins a pull, finds it done or starts a new one.
 */
#include "content/manifest/BundleSource.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "content/download/TaskCancelExtension.h"
#include "content/manifest/BundleManifestRequest.h"
#include "core/log/D.h"
#include <map>

namespace KVN::ResourceManagement {
namespace {

/// Ascending; equal numbers keep their order.
std::multimap<int64_t, std::string> OrderByValue(const std::vector<std::string>& versions) {
    std::multimap<int64_t, std::string> ordered;
    for (const std::string& version : versions) {
        // For "10;9" this gives 9, 10, where sorting the texts would put "10" first. Parse relies
        // on SplitVersions having dropped what is not a number.
        ordered.emplace(Base::Parse<int64_t>(version), version);
    }
    return ordered;
}

} // namespace

// Versions compare as text, so "1;2" and "2;1" count as different.
bool BundleSource::Equals(const BundleSource* source) const noexcept {
    return source && name == source->name && version == source->version && update_type == source->update_type &&
           autoLoad == source->autoLoad;
}

// Every reader of the list comes here, so that none of them can trip over a part that another skips.
std::vector<std::string> BundleSource::SplitVersions() const {
    std::vector<std::string> versions;
    for (const std::string& part : Base::SplitAny(version, VersionSeparator)) {
        const std::string_view piece = Base::Trim(part);
        if (Base::TryParse<int64_t>(piece)) {
            versions.emplace_back(piece);
        } else {
            D::Warning("[BundleSource] The version \"{0}\" of {1} (\"{2}\") is not a number; it is skipped", piece,
                       name, version);
        }
    }
    return versions;
}

std::string BundleSource::LatestVersion() const {
    // A lone "abc" comes back unchanged, while "abc;" goes through the filter and gives an empty
    // text.
    if (version.find_first_of(VersionSeparator) == std::string::npos) {
        return version;
    }
    const auto ordered = OrderByValue(SplitVersions());
    return ordered.empty() ? std::string() : ordered.rbegin()->second;
}

Base::Task<> BundleSource::PullBundleManifest() {
    // Must come before the look at manifests: PullVersions puts an empty list there at its start,
    // which would pass for a finished pull.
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
        // Goes by request order, which is ascending by version, whatever order the replies came
        // in.
        for (const auto& request : requests) {
            if (request->data()) {
                manifests->push_back(request->data());
            }
        }
    } catch (...) {
        // Left in place, the empty list would make the next PullBundleManifest return at once
        // instead of retrying.
        manifests.reset();
        throw;
    }
}

} // namespace KVN::ResourceManagement
