/*
 * Installs Qt's own Korean translator and a second translator filled from an INI file, whose texts
 * are kept in one hash keyed by context and source text joined with a separator. Also registers
 * the compiled-in window pictures, once.
 */
#include "app/Localisation.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

namespace {

QString keyOf(const QString &context, const QString &source)
{
    // The 0x1f separator keeps pairs apart that plain joining would merge: context "A" with source
    // "BC" and context "AB" with "C" give different keys.
    return context + QChar(0x1f) + source;
}

} // namespace

bool InstallQtKorean(QCoreApplication *app)
{
    // Parented to the application so it lives as long as the application does; when loading fails
    // it is deleted at once and nothing is installed.
    auto *qt = new QTranslator(app);
    if (!qt->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    app->installTranslator(qt);
    return true;
}

TcxLocalizer::TcxLocalizer(QObject *parent) : QTranslator(parent) {}

bool TcxLocalizer::LoadFromFile(const QString &fileName)
{
    FileName = fileName;
    m_texts.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString context;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // The byte order mark is dropped only from a line that begins with it after trimming.
        if (line.startsWith(QChar(0xfeff)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            context = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' or with '=' first (empty source text), and any key line that
        // comes before the first section.
        if (eq <= 0 || context.isEmpty())
            continue;
        QString text = line.mid(eq + 1).trimmed();
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // A source repeated in the same section replaces the earlier text.
        m_texts.insert(keyOf(context, line.left(eq).trimmed()), text);
    }
    return true;
}

QString TcxLocalizer::translate(const char *context, const char *sourceText, const char *, int) const
{
    // An empty result tells Qt this translator has no text, so another translator or the source
    // text is used.
    if (m_texts.isEmpty() || !context || !sourceText)
        return {};
    return m_texts.value(keyOf(QString::fromUtf8(context), QString::fromUtf8(sourceText)));
}

void InitShellResources()
{
    // The static initialiser runs only on the first call, so the resources are registered once.
    static const bool done = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    Q_UNUSED(done);
}
