#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Records for game code that reads an account reply itself.
namespace NYX::Model {

struct AntiAddictionInfo {
    int32_t Status = 0;
    int32_t StatusLatest = 0;
    bool IsAdult = false;
    int64_t PlayLeftSeconds = 0;
    int64_t PlayEndAt = 0;
    int32_t FailCount = 0;
    bool IsHoliday = false;
    bool IsPlayAllowTime = false;
};

struct AccountLoginModel {
    std::string AccessToken;
    std::string Jwt;
    std::string IdToken;
    std::string AccountIdStr;
    int64_t AccountId = 0;
    std::string AccountName;
    std::vector<std::string> AllowedScopes;
    int64_t ExpireAt = 0;
    int64_t AccCreateAt = 0;
    bool IsCnPlayer = false;
    std::string SessionId;
    Model::AntiAddictionInfo AntiAddictionInfo;
    bool IsBindPhoneNumber = false;
    std::string ExtInfo;
    std::string PhonePassword;
};

} // namespace NYX::Model
