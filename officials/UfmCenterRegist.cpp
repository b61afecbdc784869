/*
 * The logged-in dojang's own record window: its fields, its photo and its registration card. After
 * the first programmatic show, FormShow looks the dojang up asynchronously by the session's name
 * and birth key and fills the boxes; the photo lookup follows inside that callback because it
 * needs the loaded ID. A save runs the record and a changed photo in one unit of work. After the
 * commit, CenterSaved moves the session to the typed name and birth date, drops the shared dojang
 * list when it holds this dojang, and refreshes the lookup with the new key. The card button
 * builds a row from the boxes and hands it to ShowNameTag.
 */
#include "officials/UfmCenterRegist.h"

#include "app/GlobalVars.h"
#include "common/Jumin.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/StoredProc.h"
#include "data/UDataModule1.h"
#include "officials/OfficialForm.h"
#include "widgets/BusyCover.h"
#include "widgets/MessageService.h"
#include "widgets/PhotoFrame.h"
#include "widgets/SlotGuard.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace GlobalVars;

using namespace OfficialForm;

TfmCenterRegist::TfmCenterRegist(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmCenterRegist"));
    setWindowTitle(QStringLiteral("임원등록/수정"));
    setAttribute(Qt::WA_DeleteOnClose);
    // All four procedures run on the shared connection. Parented to the window, they are deleted
    // with it, and WA_DeleteOnClose deletes the window when it closes.
    data::Connection *conn = DataModule1->UniConnection1;
    REGISTED_CENTER_SEL_SEARCHALL =
        new data::StoredProc(conn, QStringLiteral("REGISTED_CENTER_SEL_SEARCHALL"), this);
    REGISTED_CENTER_UPD = new data::StoredProc(conn, QStringLiteral("REGISTED_CENTER_UPD"), this);
    REGISTED_CENTER_PICTURE_SEL =
        new data::StoredProc(conn, QStringLiteral("REGISTED_CENTER_PICTURE_SEL"), this);
    REGISTED_CENTER_PICTURE_IU =
        new data::StoredProc(conn, QStringLiteral("REGISTED_CENTER_PICTURE_IU"), this);
    buildLayout();
}

void TfmCenterRegist::buildLayout()
{
    auto *title = new QLabel(QStringLiteral("도장 등록 정보"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; font-size: 14pt;"));
    btnClose = button("btnClose", QStringLiteral("×"), this);
    btnClose->setToolTip(QStringLiteral("닫기"));
    btnClose->setAccessibleName(QStringLiteral("닫기"));
    btnClose->setFixedSize(24, 24);
    auto *titleBar = new QHBoxLayout;
    // The 24 px spacing matches the 24 px close button, so the title stays centred over the
    // window.
    titleBar->addSpacing(24);
    titleBar->addWidget(title, 1);
    titleBar->addWidget(btnClose);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    int row = 0;
    auto *heading = new QLabel(QStringLiteral("도장정보"), body);
    heading->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    grid->addWidget(heading, row++, 0, 1, 2);

    edtRegYear = lineEdit("edtRegYear", body);
    edtRegYear->setMaxLength(4);
    edtRegYear->setFixedWidth(60);
    grid->addWidget(captionFor(edtRegYear, QStringLiteral("등록년도"), body), row, 0);
    {
        auto *h = new QHBoxLayout;
        h->addWidget(edtRegYear);
        h->addWidget(new QLabel(QStringLiteral("년도"), body));
        h->addStretch();
        grid->addLayout(h, row++, 1);
    }
    // The lambda moves row by reference, so each call takes the next grid row. Every box is
    // limited by the REGISTED_CENTER_UPD input it is saved to.
    auto addBox = [&](QLineEdit *&box, const char *name, const QString &caption, const char *field,
                      const QString &hint = {}) {
        box = lineEdit(name, body);
        limitToCatalogue(box, "REGISTED_CENTER_UPD", field);
        grid->addWidget(captionFor(box, caption, body), row, 0);
        if (hint.isEmpty()) {
            grid->addWidget(box, row++, 1);
        } else {
            auto *h = new QHBoxLayout;
            h->addWidget(box, 1);
            h->addWidget(note(hint, "red", body));
            grid->addLayout(h, row++, 1);
        }
    };
    addBox(edtCenterName, "edtCenterName", QStringLiteral("도 장 명"), "CENTER_NAME");
    addBox(edtLocation, "edtLocation", QStringLiteral("지 역 명"), "C_AREA");
    addBox(edtName, "edtName", QStringLiteral("성     명"), "C_NAME");
    // The resident number box is limited by the size of BIRTH_DAY, the column it is saved to and
    // loaded from.
    addBox(edtJumin, "edtJumin", QStringLiteral("주민번호"), "BIRTH_DAY", QStringLiteral("(숫자만입력)"));
    addBox(edtPhone, "edtPhone", QStringLiteral("연 락 처"), "MOBILE");
    addBox(edtTel, "edtTel", QStringLiteral("도장전화"), "TEL");
    addBox(edtEmail, "edtEmail", QStringLiteral("이 메 일"), "EMAIL");
    edtEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhPreferLatin);
    addBox(edtAddress, "edtAddress", QStringLiteral("주    소"), "ADDR1");
    addBox(edtBigo, "edtBigo", QStringLiteral("비    고"), "BIGO");
    // A limit set afterwards replaces the catalogue's, so the remarks box holds at most 50
    // characters whatever the catalogue says.
    edtBigo->setMaxLength(50);

    auto *photoGroup = new QGroupBox(QStringLiteral("사진"), body);
    auto *photoLayout = new QVBoxLayout(photoGroup);
    ImageEnVect1 = new PhotoFrame(photoGroup);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    ImageEnVect1->setAccessibleName(QStringLiteral("사진"));
    ImageEnVect1->setFixedSize(131, 151);
    btnPicture = button("btnPicture", QStringLiteral("사진선택..."), photoGroup);
    photoLayout->addWidget(ImageEnVect1, 0, Qt::AlignHCenter);
    photoLayout->addWidget(btnPicture);
    // The group starts at row 1 and spans row - 1 rows: heading at row 0, year at row 1 and nine
    // boxes at rows 2 to 10 leave row at 11, so it covers rows 1 to 10.
    grid->addWidget(photoGroup, 1, 2, row - 1, 1, Qt::AlignTop);

    btnSave = button("btnSave", QStringLiteral("변경저장"), body);
    btnReportNametag = button("btnReportNametag", QStringLiteral("임원증출력"), body);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReportNametag);
    buttons->addWidget(note(QStringLiteral("- 임원증출력은 컬러프린트를 이용하여 출력하세요."), "red", body));
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // The stretch row below the buttons keeps the form packed at the top when the window grows.
    grid->setRowStretch(row, 1);

    // The keys are held as text in hidden boxes; numberOrZero reads them back, so an empty box
    // becomes ID 0.
    edtID = lineEdit("edtID", this);
    edtPictureID = lineEdit("edtPictureID", this);
    edtID->hide();
    edtPictureID->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(titleBar);
    layout->addWidget(body, 1);

    SlotGuard::connect(btnClose, &QPushButton::clicked, this, &TfmCenterRegist::btnCloseClick);
    SlotGuard::connect(btnSave, &QPushButton::clicked, this, &TfmCenterRegist::btnSaveClick);
    SlotGuard::connect(btnPicture, &QPushButton::clicked, this, &TfmCenterRegist::btnPictureClick);
    SlotGuard::connect(btnReportNametag, &QPushButton::clicked, this,
                       &TfmCenterRegist::btnReportNametagClick);
}

void TfmCenterRegist::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimised window.
    // Only the first programmatic show posts the load, and m_loadPosted keeps it to one.
    if (!event->spontaneous() && !m_loadPosted) {
        m_loadPosted = true;
        Busy::loadAfterShow(this, [this] { FormShow(); });
    }
}

void TfmCenterRegist::FormShow()
{
    // The card button's state depends only on LoginMode and is set before the lookup finishes.
    btnReportNametag->setEnabled(LoginMode != 2);
    EditMode = false;
    PICTURED = false;

    // The lookup key is the session's login name and birth value, which CenterSaved moves after a
    // renaming save.
    auto &search = *REGISTED_CENTER_SEL_SEARCHALL;
    search.setParam(QStringLiteral("NAME"), LoginName);
    search.setParam(QStringLiteral("JUMIN"), LoginBirth);
    Busy::watch(this,
                search.requeryAsync(this,
                                    [this, &search] {
                                        edtCenterName->setText(
                                            search.fieldString(QStringLiteral("CENTER_NAME")));
                                        edtLocation->setText(search.fieldString(QStringLiteral("C_AREA")));
                                        edtID->setText(intText(search.field(QStringLiteral("ID"))));
                                        // m_centerId keeps the loaded ID for SaveCenterPicture,
                                        // while edtID feeds the picture lookup and SaveCenter.
                                        m_centerId = search.fieldInt(QStringLiteral("ID"));
                                        // The year is not read from the record. It starts as the
                                        // current calendar year and feeds only the card.
                                        edtRegYear->setText(QString::number(QDate::currentDate().year()));
                                        edtName->setText(search.fieldString(QStringLiteral("C_NAME")));
                                        edtJumin->setText(search.fieldString(QStringLiteral("BIRTH_DAY")));
                                        edtPhone->setText(search.fieldString(QStringLiteral("MOBILE")));
                                        edtTel->setText(search.fieldString(QStringLiteral("TEL")));
                                        edtEmail->setText(search.fieldString(QStringLiteral("EMAIL")));
                                        edtAddress->setText(search.fieldString(QStringLiteral("ADDR1")));
                                        edtBigo->setText(search.fieldString(QStringLiteral("BIGO")));
                                        // The photo is fetched last, after edtID holds the loaded
                                        // ID it is keyed on.
                                        LoadCenterPicture();
                                    }),
                Busy::loading(), Busy::closing(this));
}

void TfmCenterRegist::LoadCenterPicture()
{
    auto &sel = *REGISTED_CENTER_PICTURE_SEL;
    sel.setParam(QStringLiteral("C_ID"), numberOrZero(edtID));
    // This lookup runs synchronously inside the asynchronous load's callback.
    sel.requery();
    // With no picture row the picture ID becomes "0", which SaveCenterPicture sends as the ID.
    edtPictureID->setText(sel.recordCount() > 0 ? intText(sel.field(QStringLiteral("ID")))
                                                : QStringLiteral("0"));
    // An empty byte array gives an empty frame when the dojang has no picture row.
    ImageEnVect1->loadFromBlob(sel.recordCount() > 0 ? sel.fieldBytes(QStringLiteral("C_PICTURE"))
                                                     : QByteArray());
}

void TfmCenterRegist::SaveCenter()
{
    auto &upd = *REGISTED_CENTER_UPD;
    // Box texts are sent as typed, without trimming; the caller holds the unit of work this runs
    // in.
    upd.setParam(QStringLiteral("ID"), numberOrZero(edtID));
    upd.setParam(QStringLiteral("C_NAME"), edtName->text());
    upd.setParam(QStringLiteral("BIRTH_DAY"), edtJumin->text());
    upd.setParam(QStringLiteral("CENTER_NAME"), edtCenterName->text());
    upd.setParam(QStringLiteral("ADDR1"), edtAddress->text());
    upd.setParam(QStringLiteral("C_AREA"), edtLocation->text());
    upd.setParam(QStringLiteral("MOBILE"), edtPhone->text());
    upd.setParam(QStringLiteral("TEL"), edtTel->text());
    upd.setParam(QStringLiteral("EMAIL"), edtEmail->text());
    upd.setParam(QStringLiteral("BIGO"), edtBigo->text());
    upd.execute();
}

void TfmCenterRegist::CenterSaved()
{
    // The login's key may have changed: the session goes on with the new values (a reconnect
    // and this window's own lookup use them), so a renamed head is never taken for a failed login.
    const QString birth = CleanJumin(edtJumin->text()).left(6);
    // The birth key is the first six characters of the cleaned number. A shorter result leaves
    // LoginBirth unchanged while a changed name still moves.
    if (edtName->text() != LoginName || (birth.size() == 6 && birth != LoginBirth)) {
        LoginName = edtName->text();
        if (birth.size() == 6)
            LoginBirth = birth;
        // The binding is rebuilt only after both login values hold their new text.
        DataModule1->UniConnection1->setBinding(GlobalVars::SessionBinding());
    }
    // The lists show the dojangs as the login found them; after a change they read them again.
    const int idColumn = int(CenterColumns.indexOf(QStringLiteral("ID")));
    for (const QVariantList &row : std::as_const(CenterRows)) {
        // The whole list is dropped, not just this row, so the lists read everything again.
        if (row.value(idColumn).toInt() == numberOrZero(edtID)) {
            CenterRows.clear();
            // The loop must stop right after clear, because the range's iterators no longer hold.
            break;
        }
    }
    // The lookup is refreshed with the key as it now stands, so it still finds the renamed dojang.
    REGISTED_CENTER_SEL_SEARCHALL->setParam(QStringLiteral("NAME"), LoginName);
    REGISTED_CENTER_SEL_SEARCHALL->setParam(QStringLiteral("JUMIN"), LoginBirth);
    REGISTED_CENTER_SEL_SEARCHALL->refresh();
}

void TfmCenterRegist::SaveCenterPicture()
{
    auto &iu = *REGISTED_CENTER_PICTURE_IU;
    // Picture ID 0 stands when the lookup found no picture row; the dojang key is the ID kept from
    // the load.
    iu.setParam(QStringLiteral("ID"), numberOrZero(edtPictureID));
    iu.setParam(QStringLiteral("CENTER_ID"), m_centerId);
    // The frame's current image is sent as JPEG.
    iu.setParam(QStringLiteral("C_PICTURE"), ImageEnVect1->toJpeg());
    iu.execute();
}

void TfmCenterRegist::btnSaveClick()
{
    // Only four boxes are required here. Values the server refuses, the resident number among
    // them, come back through the catch below.
    if (edtName->text().isEmpty())
        return void(MessageService::refuse(edtName, QStringLiteral("성명을 입력하세요.")));
    if (edtPhone->text().isEmpty())
        return void(MessageService::refuse(edtPhone, QStringLiteral("연락처를 입력하세요.")));
    if (edtEmail->text().isEmpty())
        return void(MessageService::refuse(edtEmail, QStringLiteral("이메일주소를 입력하세요.")));
    if (edtAddress->text().isEmpty())
        return void(MessageService::refuse(edtAddress, QStringLiteral("주소를 입력하세요.")));

    // The record and its photo together: nothing half-saved. The photo travels only when it
    // differs from the stored one.
    try {
        data::UnitOfWork work(*DataModule1->UniConnection1);
        SaveCenter();
        // An unchanged photo stays off the request; only the record is written.
        if (ImageEnVect1->isChanged())
            SaveCenterPicture();
        work.commit();
    } catch (const data::DbError &e) {
        // A value the server refused stays as typed, with the focus on the box it names.
        if (!e.isValueRefusal())
            throw;
        MessageService::show(this, e.message());
        // Both "주민번호" and "생년월일" lead to the resident number box, and "사진" leads to the photo
        // frame.
        MessageService::focusNamed(e.message(), {{QStringLiteral("관장명"), edtName},
                                                 {QStringLiteral("주민번호"), edtJumin},
                                                 {QStringLiteral("생년월일"), edtJumin},
                                                 {QStringLiteral("도장명"), edtCenterName},
                                                 {QStringLiteral("휴대전화"), edtPhone},
                                                 {QStringLiteral("전화"), edtTel},
                                                 {QStringLiteral("이메일"), edtEmail},
                                                 {QStringLiteral("주소"), edtAddress},
                                                 {QStringLiteral("지역"), edtLocation},
                                                 {QStringLiteral("비고"), edtBigo},
                                                 {QStringLiteral("사진"), ImageEnVect1}});
        return;
    }
    // markSaved runs only after the commit, so a refused save leaves the frame changed and the
    // next save sends the photo again.
    ImageEnVect1->markSaved();
    // The session and the lists follow the record only after a committed save.
    CenterSaved();
}

void TfmCenterRegist::btnPictureClick()
{
    // A cancelled pick changes nothing.
    if (!ImageEnVect1->pickFile(this))
        return;
    PICTURED = true;
    // The picked photo is stored at once with the current picture ID. markSaved then keeps the
    // next save from sending it again.
    SaveCenterPicture();
    ImageEnVect1->markSaved();
}

bool TfmCenterRegist::nameTagData(NameTagData &out)
{
    int year = 0;
    // Only the year is checked here; name and dojang name go on the card as typed, even unsaved.
    if (!readNumber(edtRegYear, QStringLiteral("등록년도는 숫자로 입력하세요."), year))
        return false;
    out.reg_year = year;
    out.d_name = edtName->text();
    // A dojang card has no position; the dojang name fills the school field.
    out.d_jigwi.clear();
    out.d_school = edtCenterName->text();
    out.d_picture = ImageEnVect1->toJpeg();
    // The fitted copy replaces out, so the caller gets the cut texts.
    out = FittedNameTag(out);
    return true;
}

void TfmCenterRegist::btnReportNametagClick()
{
    NameTagData row;
    // No card is shown when the row could not be built; the message has been given already.
    if (nameTagData(row))
        ShowNameTag(this, row, CardKind::Dojang);
}
