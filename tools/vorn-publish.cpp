// vorn-publish: the association's staff publish a new version of the entry program.
//   keygen KEYFILE                  new update key: KEYFILE (secret) and KEYFILE.pub
//   sign --key KEYFILE --version V INSTALLER
//   publish --key KEYFILE --version V --server HOST:PORT --user NAME [--certificate PIN]
//           [--message TEXT] INSTALLER
//   publish --key KEYFILE --version V --db FILE [--message TEXT] INSTALLER
// Publishing goes through the association's service as the staff member NAME, with the password
// from the environment variable VORN_STAFF_PASSWORD (there is no default password); PIN is the
// service certificate's SHA-256 fingerprint or a PEM file ([Server] Certificate of this
// machine's settings when not given). --db FILE writes into a database file on this machine as
// the database login VORN_STAFF (or --user), with the same password variable. An installer whose signature
// the clients would not accept (they trust the key built into the program, or the key in the setting
// Update/PublicKey of this machine's settings) is refused before anything is written.

#include "app/Updater.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/StaffLogin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const QString &m) : std::runtime_error(m.toStdString()), text(m) {}
    QString text;
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ToolError(QStringLiteral("파일을 읽을 수 없습니다: %1").arg(path));
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes, bool secret)
{
    if (QFileInfo::exists(path))
        throw ToolError(QStringLiteral("파일이 이미 있습니다 (덮어쓰지 않습니다): %1").arg(path));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ToolError(QStringLiteral("파일을 쓸 수 없습니다: %1").arg(path));
    if (secret)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(bytes);
    if (!f.commit())
        throw ToolError(QStringLiteral("파일을 쓸 수 없습니다: %1").arg(path));
}

QString checkedVersion(const QString &text)
{
    bool notDotted = false;
    const QString v = Updater::CheckedPublishVersion(text, &notDotted);
    if (notDotted)
        err() << QStringLiteral("주의: '%1'은(는) 점으로 구분된 숫자가 아니어서 글자 순서로 비교됩니다.\n")
                     .arg(v);
    return v;
}

const char kPasswordVariable[] = "VORN_STAFF_PASSWORD";

// The association's service (as a staff member), or a database file on this machine.
data::ConnectionSettings settingsFor(const QCommandLineParser &p)
{
    data::ConnectionSettings s;
    if (p.isSet(QStringLiteral("server"))) {
        s.address = p.value(QStringLiteral("server"));
        s.certificate = p.isSet(QStringLiteral("certificate")) ? p.value(QStringLiteral("certificate"))
                                                               : data::ConnectionSettings::load().certificate;
        if (p.value(QStringLiteral("user")).isEmpty())
            throw ToolError(QStringLiteral("직원 계정 이름을 --user 로 지정하세요."));
        if (qEnvironmentVariable(kPasswordVariable).isEmpty())
            throw ToolError(QStringLiteral("직원 계정(%1)의 비밀번호를 환경 변수 %2에 지정하세요.")
                                .arg(p.value(QStringLiteral("user")), QLatin1String(kPasswordVariable)));
        return s;
    }
    // A file on this machine is opened as the staff's database login (VORN_STAFF unless --user).
    s.user = p.value(QStringLiteral("user")).isEmpty() ? QStringLiteral("VORN_STAFF")
                                                       : p.value(QStringLiteral("user"));
    s.password = qEnvironmentVariable(kPasswordVariable);
    if (s.password.isEmpty())
        throw ToolError(QStringLiteral("직원 로그인(%1)의 비밀번호를 환경 변수 %2에 지정하세요.")
                            .arg(s.user, QLatin1String(kPasswordVariable)));
    s.server.clear();
    s.database = QFileInfo(p.value(QStringLiteral("db"))).absoluteFilePath();
    if (!QFileInfo::exists(s.database))
        throw ToolError(QStringLiteral("데이터베이스 파일이 없습니다: %1").arg(s.database));
    return s;
}

int keygen(const QStringList &args)
{
    if (args.size() != 1)
        throw ToolError(QStringLiteral("사용법: vorn-publish keygen KEYFILE"));
    const Updater::KeyPair k = Updater::GenerateKeyPair();
    writeFile(args[0], Updater::ToText(k.secretKey).toLatin1() + '\n', true);
    writeFile(args[0] + QStringLiteral(".pub"), Updater::ToText(k.publicKey).toLatin1() + '\n', false);
    out() << QStringLiteral("비밀키: %1 (외부에 보관하고 공유하지 마세요)\n공개키: %2\n")
                 .arg(args[0], Updater::ToText(k.publicKey));
    return 0;
}

int signOrPublish(bool publish, const QCommandLineParser &p)
{
    const QStringList args = p.positionalArguments().mid(1);
    if (args.size() != 1 || !p.isSet(QStringLiteral("key")) || !p.isSet(QStringLiteral("version")) ||
        (publish && p.isSet(QStringLiteral("db")) == p.isSet(QStringLiteral("server"))))
        throw ToolError(
            publish
                ? QStringLiteral("사용법: vorn-publish publish --key KEYFILE --version V (--server HOST:PORT "
                                 "--user NAME [--certificate PIN] | --db FILE) [--message TEXT] INSTALLER")
                : QStringLiteral("사용법: vorn-publish sign --key KEYFILE --version V INSTALLER"));
    const QByteArray secret = Updater::ReadSecretKeyFile(p.value(QStringLiteral("key")));
    const QString version = checkedVersion(p.value(QStringLiteral("version")));
    const QByteArray installer = readFile(args[0]);
    if (installer.isEmpty())
        throw ToolError(QStringLiteral("설치 파일이 비어 있습니다: %1").arg(args[0]));
    const Updater::SignedInstaller signedInstaller = Updater::SignForPublishing(installer, version, secret);
    if (!publish) {
        if (!signedInstaller.trusted)
            err() << QStringLiteral("주의: ") << Updater::UntrustedKeyText(signedInstaller.publicKey) << '\n';
        out() << Updater::ToText(signedInstaller.signature) << '\n';
        return 0;
    }
    // Nothing is written for a version the clients would refuse.
    Updater::RequireTrustedByClients(signedInstaller);
    data::Connection conn;
    const data::ConnectionSettings s = settingsFor(p);
    conn.setSettings(s);
    if (s.remote() &&
        !data::loginStaff(conn, p.value(QStringLiteral("user")), qEnvironmentVariable(kPasswordVariable)))
        throw ToolError(QStringLiteral("직원 계정 이름 또는 비밀번호가 맞지 않습니다."));
    Updater::PublishUpdate(conn, version, installer, signedInstaller.signature,
                           p.value(QStringLiteral("message")));
    out() << QStringLiteral("버전 %1 배포 완료: %2 (%3 바이트)\n")
                 .arg(version, s.displayAddress())
                 .arg(installer.size());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program's own settings on this machine: the update key its clients trust.
    QCoreApplication::setOrganizationName(QStringLiteral("vorn"));
    QCoreApplication::setApplicationName(QStringLiteral("vorn-online"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("업데이트 키 생성, 설치 파일 서명과 배포"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("keygen | sign | publish"));
    p.addOption({QStringLiteral("key"), QStringLiteral("서명 키 파일 (비밀키)"), QStringLiteral("KEYFILE")});
    p.addOption(
        {QStringLiteral("version"), QStringLiteral("배포할 버전 (예: 1.0.0.10)"), QStringLiteral("V")});
    p.addOption({QStringLiteral("server"), QStringLiteral("협회 서비스 주소 (host:port)"),
                 QStringLiteral("HOST:PORT")});
    p.addOption({QStringLiteral("certificate"), QStringLiteral("서비스 인증서의 SHA-256 지문 또는 PEM 파일"),
                 QStringLiteral("PIN")});
    p.addOption(
        {QStringLiteral("db"), QStringLiteral("이 컴퓨터의 데이터베이스 파일"), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("message"), QStringLiteral("버전 설명 (선택)"), QStringLiteral("TEXT")});
    p.addOption({QStringLiteral("user"),
                 QStringLiteral("직원 계정 이름 (비밀번호는 환경 변수 VORN_STAFF_PASSWORD)"),
                 QStringLiteral("NAME")});
    p.process(app);

    const QStringList pos = p.positionalArguments();
    const QString command = pos.value(0);
    try {
        if (command == QLatin1String("keygen"))
            return keygen(pos.mid(1));
        if (command == QLatin1String("sign"))
            return signOrPublish(false, p);
        if (command == QLatin1String("publish"))
            return signOrPublish(true, p);
        err() << p.helpText();
        return 2;
    } catch (const ToolError &e) {
        err() << e.text << '\n';
    } catch (const AppError &e) {
        err() << e.message() << '\n';
    }
    return 1;
}
