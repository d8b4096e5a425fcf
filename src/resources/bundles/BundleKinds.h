#pragma once

#include "resources/bundles/Bundle.h"

#include <memory>

namespace KVN::ResourceManagement {

class WebRequest;

/// A bundle of the package, loaded inside Initialize.
class BundleInternal final : public Bundle {
    friend class BundleManager;
    explicit BundleInternal(std::string bundleName) : Bundle(std::move(bundleName)) {}

    void Initialize() override;
};

/// A bundle that is done when its own request and its dependencies are, or when one of them has failed.
class PolledBundle : public Bundle {
public:
    [[nodiscard]] bool isDone() final;
    [[nodiscard]] float progress() const final;
    [[nodiscard]] Engine::Ref<Engine::AssetBundle> assetBundle() final;
    void WaitForComplete() final;

protected:
    using Bundle::Bundle;

    [[nodiscard]] virtual bool HasRequest() const noexcept = 0;
    [[nodiscard]] virtual bool IsRequestDone() = 0;
    [[nodiscard]] virtual float RequestProgress() const = 0;
    virtual void WaitForRequest() = 0;
    /// The `error` of a request that ended without a bundle.
    [[nodiscard]] virtual std::string ReportFailure() = 0;
    /// What that request tells of its bundle's loss (see WhyLost).
    [[nodiscard]] virtual ErrorCode FailureCause() const { return ErrorCode::Unknown; }

private:
    bool m_IsDone = false;
};

/// A bundle of the cache, downloaded first if it must be.
class BundleAsync final : public PolledBundle {
    friend class BundleManager;
    explicit BundleAsync(std::string bundleName) : PolledBundle(std::move(bundleName)) {}

    void Initialize() override;
    void OnDispose(bool unloadAllLoadedObjects) override;
    Engine::Ref<Engine::AssetBundle> OwnBundle() override;
    bool HasRequest() const noexcept override { return m_WebRequest != nullptr || m_AwaitsFetchAgain; }
    bool IsRequestDone() override;
    float RequestProgress() const override;
    void WaitForRequest() override;
    std::string ReportFailure() override;
    ErrorCode FailureCause() const override;

    std::shared_ptr<WebRequest> m_WebRequest;
    /// Once a damaged copy has been dropped.
    bool m_FetchedAgain = false;
    /// While that copy is fetched again in the background; the request is made anew once it is cached.
    bool m_AwaitsFetchAgain = false;
};

/// A bundle of the package, read in the background.
class BundleInternalAsync final : public PolledBundle {
    friend class BundleManager;
    explicit BundleInternalAsync(std::string bundleName) : PolledBundle(std::move(bundleName)) {}

    void Initialize() override;
    void OnDispose(bool unloadAllLoadedObjects) override;
    Engine::Ref<Engine::AssetBundle> OwnBundle() override;
    bool HasRequest() const noexcept override { return m_Request != nullptr; }
    bool IsRequestDone() override;
    float RequestProgress() const override { return m_Request->Progress(); }
    void WaitForRequest() override;
    std::string ReportFailure() override { return name() + " LoadFromFileAsync failed"; }

    std::shared_ptr<Engine::BundleRequest> m_Request;
};

} // namespace KVN::ResourceManagement
