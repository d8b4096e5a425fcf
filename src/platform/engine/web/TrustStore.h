#pragma once

#include <string>

struct x509_store_st;

namespace Engine::Trust {

/// Has `store` trust the certificates of the PEM bundle `bundle`, as loading it would, but reads the bundle only when a
/// chain needs an issuer that the store does not already hold. A connection to a server whose certificate the caller
/// trusts on its own never reads it. Once read, the bundle is parsed once for the whole process, and again only when
/// the file changes; each store takes its certificates from that parse. A bundle that cannot be read trusts nothing.
void AddBundle(x509_store_st* store, const std::string& bundle);

/// What the TLS library's defaults trust, as they are (SSL_CERT_FILE and SSL_CERT_DIR override them): its bundle,
/// added as AddBundle adds one, its folder of certificates named by their hashes, and its certificate store.
void AddSystemDefaults(x509_store_st* store);

} // namespace Engine::Trust
