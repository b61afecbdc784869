/*
 * Wraps one Firebird attachment made through the OO API's dispatcher: exec runs statements, and
 * rows and value read results as text. The constructor attaches with the admin's user and
 * password, UTF8 as the connection character set and wire encryption required; the destructor
 * detaches. Every call creates a scoped Status whose wrapper throws FbException on engine errors.
 * Each catch releases whatever interfaces were obtained so far and rethrows as std::runtime_error
 * carrying the engine's formatted message. rows runs in a read-only read-committed transaction and
 * rewrites the output metadata so every column comes back as text; value takes the first column of
 * the first row.
 */
#include "load/AdminLink.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include <firebird/Interface.h>

using namespace Firebird;

namespace load {

namespace {

// Fetched once on first use and shared by every function here.
IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// The engine's message is formatted into the 2048-byte buffer, so longer text is cut to that size.
std::runtime_error failure(const FbException &e)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return std::runtime_error(buf);
}

// Disposes the status on every way out of its scope, including exceptions. Overloading operator&
// lets calls pass &st and receive the throwing wrapper.
struct Status
{
    ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    ThrowStatusWrapper *operator&() { return &w; }
};

// Room for the longest value read as text: the widest column any check reads is 100 characters.
constexpr unsigned kTextBytes = 4 * 256;

} // namespace

AdminLink::AdminLink(const data::ConnectionSettings &admin)
{
    Status st;
    // Declared outside the try so the catch can dispose it if a later step throws.
    IXpbBuilder *dpb = nullptr;
    try {
        dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, admin.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, admin.password.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&st, isc_dpb_config, "WireCrypt = Required");
        // Set before attaching so a failed attach can release the provider in the catch.
        m_provider = master()->getDispatcher();
        m_att = m_provider->attachDatabase(&st, admin.connectString().toUtf8().constData(),
                                           dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        // A throwing constructor never reaches the destructor, so the provider must be released
        // here.
        if (m_provider)
            m_provider->release();
        throw failure(e);
    }
}

AdminLink::~AdminLink()
{
    // A successful detach ends the attachment's interface; if detach throws, release drops it
    // instead. No exception leaves the destructor.
    try {
        Status st;
        m_att->detach(&st);
    } catch (const FbException &) {
        m_att->release();
    }
    m_provider->release();
}

void AdminLink::exec(const QString &sql)
{
    Status st;
    ITransaction *tra = nullptr;
    try {
        // An empty parameter block gives the engine's default transaction.
        tra = m_att->startTransaction(&st, 0, nullptr);
        m_att->execute(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                       nullptr);
        // A successful commit ends the transaction interface, so tra is released only in the
        // catch.
        tra->commit(&st);
    } catch (const FbException &e) {
        if (tra)
            tra->release();
        throw failure(e);
    }
}

QVector<QStringList> AdminLink::rows(const QString &sql)
{
    Status st;
    ITransaction *tra = nullptr;
    IStatement *stmt = nullptr;
    IMessageMetadata *out = nullptr;
    IResultSet *rs = nullptr;
    QVector<QStringList> result;
    try {
        // Read-only read committed with record versions: reads see the latest committed values
        // without waiting on other transactions' uncommitted ones.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version};
        tra = m_att->startTransaction(&st, sizeof tpb, tpb);
        stmt = m_att->prepare(&st, tra, 0, sql.toUtf8().constData(), SQL_DIALECT_V6,
                              IStatement::PREPARE_PREFETCH_METADATA);
        // Every column comes as nullable UTF-8 text: the engine converts.
        IMessageMetadata *described = stmt->getOutputMetadata(&st);
        IMetadataBuilder *b = described->getBuilder(&st);
        const unsigned n = described->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            // The low bit marks the column nullable, so each column gets a null indicator in the
            // message.
            b->setType(&st, i, SQL_VARYING | 1u);
            b->setCharSet(&st, i, 4);
            // Each value is laid out as a 2-byte length followed by up to kTextBytes bytes.
            b->setLength(&st, i, kTextBytes);
        }
        out = b->getMetadata(&st);
        b->release();
        described->release();
        rs = stmt->openCursor(&st, tra, nullptr, nullptr, out, 0);
        // One buffer sized to the rewritten message is reused for every fetched row.
        std::vector<unsigned char> buf(out->getMessageLength(&st));
        while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
            QStringList row;
            for (unsigned i = 0; i < n; ++i) {
                short nul;
                // memcpy reads the indicator and the length without assuming alignment at those
                // offsets in the byte buffer.
                std::memcpy(&nul, buf.data() + out->getNullOffset(&st, i), sizeof nul);
                if (nul) {
                    row << QString();
                    continue;
                }
                const unsigned char *at = buf.data() + out->getOffset(&st, i);
                ISC_USHORT len;
                std::memcpy(&len, at, sizeof len);
                // Leading and trailing whitespace is dropped, so blank-padded values compare as
                // their bare text.
                row << QString::fromUtf8(reinterpret_cast<const char *>(at + sizeof len), len).trimmed();
            }
            result << row;
        }
        // Each interface is closed or freed in turn and its pointer cleared, so a throw at a later
        // step does not make the catch release it again.
        rs->close(&st);
        rs = nullptr;
        out->release();
        out = nullptr;
        stmt->free(&st);
        stmt = nullptr;
        tra->commit(&st);
    } catch (const FbException &e) {
        if (rs)
            rs->release();
        if (out)
            out->release();
        if (stmt)
            stmt->release();
        if (tra)
            tra->release();
        throw failure(e);
    }
    return result;
}

QString AdminLink::value(const QString &sql)
{
    const QVector<QStringList> r = rows(sql);
    // An empty result, or a first row without columns, gives a null QString.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

} // namespace load
