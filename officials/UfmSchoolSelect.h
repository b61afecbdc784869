#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class ResultGrid;

namespace data {
class Connection;
class ResultSetModel;
class StoredProc;
} // namespace data

// Choosing one school or team from every registered one, narrowed by part of its name. The list
// is fetched once when shown (on the login connection); "검색" filters it locally. On OK the
// caller reads selectedId() and selectedName().
class TfmSchoolSelect : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSchoolSelect(data::Connection *connection, QWidget *parent = nullptr);

    int selectedId() const;
    QString selectedName() const;
    // Rows the grid shows after the last search.
    int visibleRowCount() const;
    // True when a school name contains the typed text, where "%" stands for any run of
    // characters and "_" for one character in the typed text.
    static bool nameMatches(const QString &name, const QString &typed);

public slots:
    void FormShow();
    void btnSearchClick();
    void btnSelectClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool m_loadPosted = false;

private:
    data::StoredProc *SCHOOL_MEMBER_SEL;
    data::ResultSetModel *d_SCHOOL_MEMBER_SEL;
    QLineEdit *edtSearch;
    QPushButton *btnSearch;
    QPushButton *btnSelect;
    QPushButton *btnDel;
    ResultGrid *gridSchool;
};
