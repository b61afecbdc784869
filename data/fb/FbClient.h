#pragma once

#include <firebird/Interface.h>

// The Firebird client library, shared by every attachment of the program.
namespace data::fb {

Firebird::IMaster *master();
// One dispatcher for the whole run: the client library shuts its engines down when the last
// reference to it goes, which would end attachments made right after.
Firebird::IProvider *dispatcher();
// Whether the program used the library at all (and so must shut it down at the end).
bool clientUsed();

// A status that throws FbException on an error, disposed of at the end of its scope.
struct Status
{
    Firebird::ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    Firebird::ThrowStatusWrapper *operator&() { return &w; }
};

} // namespace data::fb
