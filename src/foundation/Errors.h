#pragma once
// The exceptions the utilities raise where the Windows platform raised its own:
// input/output errors, floating-point overflow and text-to-number conversion.
#include <QString>
#include <exception>
#include <stdexcept>

namespace vesk {

// The class of the exception as the code names it ("EInOutError",
// "std::bad_alloc"), for error boxes and log lines.
QString ExceptionClassName(const std::exception &e);

// Base of our exceptions; carries a readable message.
class EVeskError : public std::runtime_error {
public:
    explicit EVeskError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A file that cannot be opened, read or written.
class EInOutError : public EVeskError {
public:
    explicit EInOutError(const QString &message) : EVeskError(message) {}
};

// A number too large for its target format.
class EOverflow : public EVeskError {
public:
    explicit EOverflow(const QString &message) : EVeskError(message) {}
};

// A text that is not the number it should be.
class EConvertError : public EVeskError {
public:
    explicit EConvertError(const QString &message) : EVeskError(message) {}
};

} // namespace vesk
