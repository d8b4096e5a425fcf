/*
 * Gives tests a loopback server over the scratch folder, with helpers that run a request to its
 * end or poll for a state partway.
 */
#pragma once

#include "base/io/File.h"
#include "devserver/Server.h"
#include "platform/engine/web/WebRequest.h"
#include "support/main/Folders.h"

namespace Testing {

/// A server whose content is one file, "/file".
class WebTest : public testing::Test {
protected:
    // Each digit equals its offset, so expected ranges can be read off directly.
    static constexpr const char* Content = "0123456789";

    WebTest() { Base::File::WriteAtomic(PathOf("file"), std::string_view(Content)); }

    static std::string PathOf(std::string_view name) { return ScratchDir() / name; }

    static std::shared_ptr<Engine::WebRequest> Fetch(Engine::WebRequestOptions options) {
        const auto request = Engine::WebRequest::Create(std::move(options));
        request->Wait();
        return request;
    }

    // On timeout the assertion fails the test but returns from this helper alone; the caller
    // carries on.
    static void BlockUntil(const std::function<bool()>& holds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!holds()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::yield();
        }
    }

    DevServer::Server m_Server{{.Content = ScratchDir()}};
};

} // namespace Testing
