#pragma once

#include <QString>
#include <stdexcept>

// Every error the program raises on purpose carries a Korean sentence for the user;
// the main window shows message() alone.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A text that had to be a number and was not (the year, a resident number).
class ConversionError : public AppError
{
public:
    using AppError::AppError;
};
