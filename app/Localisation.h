#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

class QCoreApplication;

// Qt's own Korean translation of its built-in texts (button captions, context menus, ...),
// from Qt's translations folder. Returns false, changing nothing, when it is not installed.
bool InstallQtKorean(QCoreApplication *app);

// Texts of the user-interface library overridden from an INI file in the program folder
// ("pellkorean.ini"). Sections name the library's class (the translation context), each line
// gives the library's English text and its Korean replacement; "\n" in a replacement is a line
// break; lines starting with ";" or "#" are comments; the file is UTF-8. Example:
//
//   [QPlatformTheme]
//   OK=확인
//   &Yes=예(&Y)
//   [QLineEdit]
//   &Copy=복사(&C)
//
// Installed after Qt's Korean translation, so its texts win. A missing file is not an error.
class TcxLocalizer : public QTranslator
{
    Q_OBJECT
public:
    explicit TcxLocalizer(QObject *parent = nullptr);

    // Reads the file (replacing earlier texts); false when it cannot be read.
    bool LoadFromFile(const QString &fileName);
    QString FileName;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_texts.isEmpty(); }
    int count() const { return int(m_texts.size()); }

private:
    QHash<QString, QString> m_texts; // "context\x1fsource" -> text
};

// Registers the pictures of the login and main windows (compiled into a static library, so
// they are registered on first use).
void InitShellResources();
