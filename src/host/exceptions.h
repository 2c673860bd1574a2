#pragma once
// The platform's error classes. Plain C++: the disc library below the windows
// raises them too.

#include <exception>
#include <string>
#include <utility>

// Errors of the platform's own class. They reach the user with their message
// in the standard error box; anything else gets a generic text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
class EFOpenError : public Exception { using Exception::Exception; };
class EInOutError : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EJPEG : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
