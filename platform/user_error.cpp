/*
 * Records where an exception was raised and, for EUserError, puts the message and address of the
 * exception being handled in front of the new text. As that message may already carry such a
 * prefix, nested errors read as a chain, earliest cause first.
 */
#include "platform/user_error.h"

#include <cstdio>

namespace {

uint32_t CallerAddress(const void* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}

std::string PrefixFromHandledException() {
  std::exception_ptr handled = std::current_exception();
  if (!handled) return {};
  try {
    std::rethrow_exception(handled);
  } catch (const std::exception& e) {
    char address[16];
    std::snprintf(address, sizeof address, "%08X", ExceptionAddress(e));
    return std::string(e.what()) + ":" + address + "\r\n";
  } catch (...) {
    return {};
  }
}

}  // namespace

// If this were inlined, the return address would be that of the enclosing function, not the raise.
__attribute__((noinline)) EPikraException::EPikraException(std::string message)
    : EPikraException(std::move(message), __builtin_return_address(0)) {}

EPikraException::EPikraException(std::string message, const void* raiseAddress)
    : message_(std::move(message)), address_(CallerAddress(raiseAddress)) {}

// The address is taken here because the public base constructor would record a place inside this
// one.
__attribute__((noinline)) EUserError::EUserError(const std::string& text)
    : EPikraException(text, __builtin_return_address(0)) {
  std::string prefix = PrefixFromHandledException();
  if (!prefix.empty()) SetMessage(prefix + text);
}

uint32_t ExceptionAddress(const std::exception& e) {
  if (auto own = dynamic_cast<const EPikraException*>(&e)) return own->Address();
  return 0;
}
