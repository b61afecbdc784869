#pragma once

#include "common/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QtGlobal>

#include <functional>

namespace data {
class Connection;
class StoredProc;
} // namespace data

// The self-update at login: compares the published version with the program's own,
// fetches the installer, verifies it and starts it.
namespace Updater {

// Program identifier of this client in the version table.
constexpr int kProgramId = 1;
// Key of the installer in the installer table (the server declares it as text).
inline const QString kInstallerFileId = QStringLiteral("1");
// The installer's name in the program folder. Linux runs a file by its mode, not by its name:
// an executable's plain name.
#if defined(Q_OS_WIN)
inline const QString kInstallerFileName = QStringLiteral("vorn_online_update.exe");
#else
inline const QString kInstallerFileName = QStringLiteral("vorn_online_update");
#endif

// True when `server` is newer than `local`. Dotted numbers compare number by number; a text
// that is not dotted numbers falls back to plain text order. An empty local version counts
// as older than any published one.
bool IsNewer(const QString &server, const QString &local);

// Runs VERSION_MANAGER_SEL (program 1) on the given component; returns the published version
// text, or empty text when nothing is published.
QString GetServerVersion(data::StoredProc &versionManagerSel);

// --- Signature --------------------------------------------------------------------------

// Ed25519 key sizes (libsodium's crypto_sign).
constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;
constexpr int kSignatureBytes = 64;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair GenerateKeyPair();

// The bytes the signature covers: a fixed context, the version text and the installer,
// laid out so that no two (version, installer) pairs give the same bytes.
QByteArray SignedMessage(const QByteArray &installer, const QString &version);
// Detached signature over SignedMessage; throws AppError for a key of the wrong size.
QByteArray SignInstaller(const QByteArray &installer, const QString &version, const QByteArray &secretKey);
bool VerifyInstaller(const QByteArray &installer, const QString &version, const QByteArray &signature,
                     const QByteArray &publicKey);

// The association's update key, built into the program.
QByteArray BuiltInPublicKey();
// The key the program checks against: the setting Update/PublicKey (base64) when present,
// otherwise the built-in one. A setting that is not a key gives empty bytes (nothing verifies).
QByteArray TrustedPublicKey();

// Base64 text of a key or signature, and back; empty bytes when the text is not valid base64
// of the expected size.
QString ToText(const QByteArray &bytes);
QByteArray FromText(const QString &text, int expectedSize);

// Reads the published signature of an installer (UPDATE_FILE_SIGNATURE_SEL); empty bytes when
// none is published or it is not readable.
QByteArray GetInstallerSignature(data::Connection &connection, const QString &fileId = kInstallerFileId);

// Writes version, installer and signature in one transaction (UPDATE_PUBLISH).
void PublishUpdate(data::Connection &connection, const QString &version, const QByteArray &installer,
                   const QByteArray &signature, const QString &message = {});

// --- Publishing (the staff's tool vorn-publish and the association's desk) --------------

// Reads a secret update key file written by keygen; AppError when the file cannot be read or is
// not such a key.
QByteArray ReadSecretKeyFile(const QString &path);
// The version text as it is published: trimmed, 1 to 20 characters (AppError otherwise).
// *notDotted is set when it is not dotted numbers (the clients then compare it as text).
QString CheckedPublishVersion(const QString &text, bool *notDotted = nullptr);

// An installer signed for publishing, and whether the clients will accept it.
struct SignedInstaller
{
    QByteArray signature;
    QByteArray publicKey; // the public half of the key that signed
    bool trusted = false; // verifies against TrustedPublicKey()
};
// Signs installer and version with the secret key and checks the signature against the key's
// own public half (AppError when that fails: not a usable key) and against the key the
// clients trust. An empty installer is refused.
SignedInstaller SignForPublishing(const QByteArray &installer, const QString &version,
                                  const QByteArray &secretKey);
// Why a signature by this key would not be installed by the clients.
QString UntrustedKeyText(const QByteArray &publicKey);
// A version the clients cannot verify would show them the mandatory update and then refuse it:
// nobody could log in. Throws AppError ("배포하지 않았습니다. ...") for such a signature.
void RequireTrustedByClients(const SignedInstaller &signedInstaller);

// --- Download ---------------------------------------------------------------------------

// The update was refused before anything was saved or started; message() says why and whom
// to ask.
class Refused : public AppError
{
public:
    using AppError::AppError;
};

// Runs UPDATE_FILE_SEL (installer 1) and the signature lookup on the component's connection
// and returns the installer's bytes once the signature over them and `version` checks out
// against TrustedPublicKey(). Throws Refused for a missing row, an empty installer, a missing
// or wrong signature; database errors pass through.
QByteArray FetchVerifiedInstaller(data::StoredProc &updateFileSel, const QString &version);

// Writes the installer whole into `folder` under kInstallerFileName, through a temporary file
// renamed at the end, so a failed write never leaves a partial installer under that name. The
// file is executable by its owner only. Returns the full path; throws AppError naming the
// folder when it cannot be written.
QString SaveInstaller(const QString &folder, const QByteArray &installer);

// The installer could not be started or refused the job; message() says why, in Korean.
class InstallerNotStarted : public AppError
{
public:
    using AppError::AppError;
};

// Starts the saved installer directly (no file opener) on the installation whose program
// folder is `appFolder`. On Linux the installer checks the installation and unpacks, then
// returns while its second part waits for this process to end, replaces the program and
// starts the new version. Returns once the installer has taken the job; throws
// InstallerNotStarted otherwise. The Windows branch (the shell's "open" of the .exe) is not
// written.
void StartInstaller(const QString &installerPath, const QString &appFolder);

// --- Ending the program -----------------------------------------------------------------

// Process ids of the running copies of `programFile` that belong to this user (the real user
// id): processes whose executable is that very file, or was that path before an update
// replaced the file. This process is among them when it runs that file.
QList<qint64> FindRunningInstances(const QString &programFile);

// Ends the running copies FindRunningInstances finds: the other copies first (asked to
// terminate, forced after a grace period), then this process through EndThisProgram() when it
// is one of them. Processes of other users, and other programs, are never signalled. Returns
// the result of the last termination request (false when nothing matched).
bool TerminateRunningInstances(const QString &programFile);

// Ends this program normally: leaves every running event loop, modal ones included.
// Tests replace the action; setEndProgramAction returns the previous one (an empty function
// restores the default).
using EndAction = std::function<void()>;
EndAction setEndProgramAction(EndAction action);
void EndThisProgram();

} // namespace Updater
