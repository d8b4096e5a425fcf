#pragma once

#include "base/Bytes.h"
#include "base/async/Task.h"

#include <memory>
#include <string>

namespace Vendors {

/// The client library of the cloud data stream.
class CloudStream {
public:
    struct Settings {
        /// The identity pool that grants the client its credentials.
        std::string PoolId;
        std::string IdentityRegion;
        std::string StreamRegion;
        /// When set, it replaces the region's endpoint.
        std::string ServiceUrl;
        int MaxErrorRetries = 0;
        int MaxConnectionsPerHost = 1;
    };

    struct Record {
        std::string StreamName;
        std::string PartitionKey;
        Base::Bytes Data;
    };

    struct Answer {
        int StatusCode = 0;
        /// Such as "OK".
        std::string StatusName;
        std::string SequenceNumber;
    };

    class Client {
    public:
        virtual ~Client() = default;
        /// The outcome after the client's own retries; it fails when the service cannot be reached. The call may
        /// block, and the task ends on any thread.
        virtual Base::Task<Answer> PutRecord(Record record) = 0;
    };

    virtual ~CloudStream() = default;
    [[nodiscard]] virtual std::shared_ptr<Client> CreateClient(const Settings& settings) = 0;
};

} // namespace Vendors
