#pragma once

#include <QString>

// The association's own texts that the fee boxes and printed confirmations show: its name,
// the bank accounts for sparring and pumsae fees, the account holder and the support contact.
// They come from the settings (group "Association"); until someone fills them in, the defaults
// say plainly where they are to be set.
struct AssociationInfo
{
    QString name;            // "누리태권도협회"
    QString sparringAccount; // bank and account number for sparring fees
    QString pumsaeAccount;   // bank and account number for pumsae fees
    QString accountHolder;   // account holder
    QString supportContact;  // the program's support contact line
    QString addressLine1;    // postal address printed on the registration cards, first line
    QString addressLine2;    // second line
    QString telephone;       // telephone number printed on the registration cards

    static AssociationInfo load();
    void save() const;

    // The association head's title as printed under a confirmation: the name followed by "장",
    // three blanks between every two characters ("누   리   태 ... 장").
    QString spacedHeadTitle() const;
};
