#pragma once

#include <functional>
#include <string>

namespace NYX {

/// How an operation ended. The flag may only say that an answer came; Codes::CODE_SUCCEED says that it went well.
template <class T>
using OnNyxFinish = std::function<void(bool requestSucceed, int errorCode, const std::string& errMsg, const T& data)>;
template <class T>
using OnNyxSDKFinish = OnNyxFinish<T>;

template <class T>
using OnChange = std::function<void(const T& obj)>;

} // namespace NYX
