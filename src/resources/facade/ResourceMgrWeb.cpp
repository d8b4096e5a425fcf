/*
 * Starts loads of web assets as raw bytes, texture or text, and hands callers the loaded content
 * instead of the asset object. The three methods differ in asset kind and getter; LoadWeb wraps
 * the callback and passes the request to WebAssetManager.
 */
#include "resources/facade/ResourceMgr.h"

#include "resources/web/WebAssetManager.h"

namespace KVN {
namespace {

template <class Kind, class Callback, class Getter>
std::shared_ptr<Kind> LoadWeb(const std::string& url, std::string version, Callback callback, Getter content) {
    auto deliver = [callback = std::move(callback), content](WebAsset& asset) {
        // The cast gives null when the URL is already held as another kind: LoadAsset then throws
        // to the caller, yet this lambda stays registered with the load and must skip the
        // callback.
        if (const auto* wanted = dynamic_cast<Kind*>(&asset); wanted && callback) {
            // Runs after a failed load too, with whatever content the asset still holds.
            callback(std::invoke(content, *wanted));
        }
    };
    return WebAssetManager::Instance()->LoadAsset<Kind>(url, std::move(version), std::move(deliver));
}

} // namespace

std::shared_ptr<WebAsset> ResourceMgr::LoadWebAssetBytes(const std::string& url, std::string version,
                                                         std::function<void(const Base::Bytes&)> onLoaded) {
    return LoadWeb<WebAsset>(url, std::move(version), std::move(onLoaded), &WebAsset::data);
}

std::shared_ptr<WebAssetTexture> ResourceMgr::LoadWebTexture(const std::string& url, std::string version,
                                                             Callback<Engine::Texture> onLoad) {
    return LoadWeb<WebAssetTexture>(url, std::move(version), std::move(onLoad), &WebAssetTexture::texture);
}

std::shared_ptr<WebAssetText> ResourceMgr::LoadWebText(const std::string& url, std::string version,
                                                       std::function<void(const std::string&)> onLoad) {
    return LoadWeb<WebAssetText>(url, std::move(version), std::move(onLoad), &WebAssetText::text);
}

} // namespace KVN
