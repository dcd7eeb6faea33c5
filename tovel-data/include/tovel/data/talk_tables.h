#pragma once
// The talk group's record: the message records and pointer tables the talk pages reach
// through the addresses the game keeps, each with where the volume keeps it.
#include <cstdint>
#include <vector>

#include "tovel/data/msg_records.h"
#include "tovel/data/record.h"
#include "tovel/data/volume.h"

namespace tovel {

// Where a record's name and text are on the volume: the raw addresses it holds.
#define TOVEL_RECORD_VA_MEMBERS(X) X(std::uint32_t, name) X(std::uint32_t, str)
TOVEL_STORE_RECORD(RecordVa, TOVEL_RECORD_VA_MEMBERS);

// A record array (`qrEvMsgData[]`): its address, its records, and their addresses.
#define TOVEL_MSG_RECORDS_MEMBERS(X) \
  X(std::uint32_t, va) X(std::vector<qrEvMsgData>, records) X(std::vector<RecordVa>, addresses)
TOVEL_STORE_RECORD(MsgRecords, TOVEL_MSG_RECORDS_MEMBERS);

// A pointer table: its address and the words it holds.
#define TOVEL_MSG_POINTERS_MEMBERS(X) X(std::uint32_t, va) X(std::vector<std::uint32_t>, words)
TOVEL_STORE_RECORD(MsgPointers, TOVEL_MSG_POINTERS_MEMBERS);

#define TOVEL_TALK_MEMBERS(X) X(std::vector<MsgRecords>, records) X(std::vector<MsgPointers>, pointers)
TOVEL_STORE_RECORD(Talk, TOVEL_TALK_MEMBERS);

namespace store {

const Talk& talk(Volume volume);

}  // namespace store
}  // namespace tovel
