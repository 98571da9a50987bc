#pragma once
// The two business methods through which the common run-time library reaches
// the database. The library has no connection of its own: it asks the host's
// business service (BussinessMethod of lwfaLib), which the host registered,
// and the host answers from its database. Host and library share this header
// and nothing else; it lies in lwfaLib, beside the business method, where
// both reach it.
//
// Both answers are ADO persisted XML (read with XmlToRecordSet):
//
// - lwCommon_GetDictionary: parameter "<param><dictname>NAME</dictname></param>";
//   answer the dictionary's entries in their order, fields "code" and "text"
//   (texts). A dictionary the host does not know is answered negative.
// - lwCommon_GetDatabaseDate: parameter "<param/>"; answer one row with the
//   field "now" (a date and time): the database server's current local date
//   and time.

inline constexpr const char* LwCommonDictionaryMethod = "lwCommon_GetDictionary";
inline constexpr const char* LwCommonDictionaryParam = "dictname";
inline constexpr const char* LwCommonDictionaryCodeField = "code";
inline constexpr const char* LwCommonDictionaryTextField = "text";

inline constexpr const char* LwCommonDatabaseDateMethod = "lwCommon_GetDatabaseDate";
inline constexpr const char* LwCommonDatabaseDateField = "now";
