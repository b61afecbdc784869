#pragma once

#include <QByteArray>
#include <QString>

// The association's own texts that the fee boxes and printed confirmations show: its name,
// the bank accounts for sparring and pumsae fees, the account holder, the support contact, its
// address and telephone, and its seal. The association enters them at its desk; the program
// reads them from the server once at login. A value set in this machine's settings (group
// "Association") replaces the server's; a value that is neither entered nor set stays empty
// (the fee boxes then say that the association has not entered its accounts).
struct AssociationInfo
{
    QString name;            // "누리태권도협회" unless entered otherwise
    QString sparringAccount; // bank and account number for sparring fees
    QString pumsaeAccount;   // bank and account number for pumsae fees
    QString accountHolder;   // account holder
    QString supportContact;  // the program's support contact line
    QString addressLine1;    // postal address printed on the registration cards, first line
    QString addressLine2;    // second line
    QString telephone;       // telephone number printed on the registration cards
    QByteArray seal;         // the seal picture from the server; empty: the program's own

    // The details in force: the server's, each replaced by the setting when that is set.
    static AssociationInfo load();
    // The details the server gave at login (all empty when the association entered none).
    static void setServerDetails(const AssociationInfo &details);
    static AssociationInfo serverDetails();
    // Writes the texts into this machine's settings.
    void save() const;

    // Whether any bank account or account holder is known.
    bool hasAccounts() const;
    // What the fee boxes say instead of accounts nobody has entered.
    static QString accountsNotEnteredText();

    // The lines the printed confirmations carry above the head's title: where to pay the fees
    // of one kind and how to reach the association; empty when nothing of it is known.
    QString printedAccountLine(bool pumsae) const;
    QString printedContactLine() const;

    // The association head's title as printed under a confirmation: the name followed by "장",
    // three blanks between every two characters ("누   리   태 ... 장").
    QString spacedHeadTitle() const;
};
