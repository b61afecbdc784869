#pragma once

#include "sparring/UfmAthletes.h"

class QFrame;
namespace data {
class ResultSetModel;
}

// The sparring entry list of a dojang (login mode 2): the school window with the dojang's own
// team record in place of the school assignments, and the registration as a sparring dojang.
class TfmAthletesCenter : public TfmAthletes
{
    Q_OBJECT
public:
    explicit TfmAthletesCenter(QWidget *parent = nullptr);

    QFrame *PanelMSG = nullptr;
    QPushButton *btnRegistCenter = nullptr;

public slots:
    void FormShow() override;
    void gridSchoolFocusedRecordChanged() override;
    void btnRegistCenterClick();

protected:
    int newEntryDirectorId() const override;
    QString printCenterName() const override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The dojang's team record and its official, inputs set (read with the competitions at first).
    QList<data::StoredProc *> centerLookups();
    void loadCenterIds();
    void takeCenterIds();
    void placePanel();

    data::StoredProc *SCHOOL_MEMBER_SEL_CENTERID = nullptr;
    data::StoredProc *REGISTED_DIRECTOR_SEL_CENTERID = nullptr;
    data::StoredProc *SCHOOL_MEMBER_INS = nullptr;
    data::StoredProc *REGISTED_DIRECTOR_INS_CENTER = nullptr;
    data::ResultSetModel *d_SCHOOL_MEMBER_SEL_CENTERID = nullptr;
};
