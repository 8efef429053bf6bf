// libcups as a table of its functions, loaded the first time a print queue
// is used. Linked in the usual way it brings some thirty libraries (TLS,
// Kerberos, Avahi, D-Bus) that the dynamic loader maps and relocates at
// every start of the program: about three quarters of the time a job to a
// file or a port takes.
#pragma once

#include <cups/cups.h>

namespace folix {

struct CupsLibrary {
  decltype(&::cupsCancelJob2) cancelJob2;
  decltype(&::cupsCreateJob) createJob;
  decltype(&::cupsDoRequest) doRequest;
  decltype(&::cupsEncryption) encryption;
  decltype(&::cupsFinishDocument) finishDocument;
  decltype(&::cupsLastError) lastError;
  decltype(&::cupsLastErrorString) lastErrorString;
  decltype(&::cupsServer) server;
  decltype(&::cupsSetPasswordCB2) setPasswordCB2;
  decltype(&::cupsStartDocument) startDocument;
  decltype(&::cupsWriteRequestData) writeRequestData;
  decltype(&::cupsAddOption) addOption;
  decltype(&::cupsFreeOptions) freeOptions;
  decltype(&::httpAssembleURI) assembleUri;
  decltype(&::httpClose) close;
  decltype(&::httpConnect2) connect2;
  decltype(&::httpSetTimeout) setTimeout;
  decltype(&::ippAddInteger) addInteger;
  decltype(&::ippAddString) addString;
  decltype(&::ippAddStrings) addStrings;
  decltype(&::ippDelete) deleteIpp;
  decltype(&::ippFindAttribute) findAttribute;
  decltype(&::ippFirstAttribute) firstAttribute;
  decltype(&::ippNextAttribute) nextAttribute;
  decltype(&::ippGetName) getName;
  decltype(&::ippGetGroupTag) getGroupTag;
  decltype(&::ippGetBoolean) getBoolean;
  decltype(&::ippGetCount) getCount;
  decltype(&::ippGetInteger) getInteger;
  decltype(&::ippGetString) getString;
  decltype(&::ippNewRequest) newRequest;
  decltype(&::ippPort) port;
};

// The functions of libcups.so.2, loaded on the first call and kept; null
// when the library cannot be loaded or lacks one of them, and every queue
// is then as unreachable as a server that cannot be found.
const CupsLibrary* cupsLibrary();

}  // namespace folix
