// The program's exceptions. Every error the program itself detects is an EUserError; the other
// classes name the subsystem that raised them. Each of our exceptions records the code address at
// which it was raised, so that an EUserError created while another exception is being handled can
// say where that one came from (a foreign exception's address reads as 0).
#pragma once
#include <cstdint>
#include <exception>
#include <string>

class EPikraException : public std::exception {
 public:
  explicit EPikraException(std::string message);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // Low 32 bits of the code address of the raise (the caller of the constructor).
  uint32_t Address() const { return address_; }

 protected:
  EPikraException(std::string message, const void* raiseAddress);
  void SetMessage(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
  uint32_t address_;
};

// The prefix rule: created inside a handler for exception X, the message becomes
// X.message + ":" + X's address as 8 hex digits + CR LF + text.
class EUserError : public EPikraException {
 public:
  explicit EUserError(const std::string& text);
};

class ERegistryError : public EPikraException {
 public:
  using EPikraException::EPikraException;
};

// Errors of the list container (its texts are Japanese and carry the offending number).
class EListError : public EPikraException {
 public:
  using EPikraException::EPikraException;
};

// Raise site address of an exception_ptr's exception: ours record it, foreign ones give 0.
uint32_t ExceptionAddress(const std::exception& e);

// Scanner problems; the text is for the user, who sees it in a box captioned "TWAIN Error".
class EScanError : public EPikraException {
 public:
  using EPikraException::EPikraException;
};
