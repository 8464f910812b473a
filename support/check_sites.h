// Every place that hands a file outcome to CheckIoResult has a site of its own here, and the fatal
// report names it. Sites are numbered in order from 1, so no two share a number.
#pragma once

#include <cstdint>

enum class CheckSite : std::uint32_t {
    None = 0,
    SettingsOpen,
    SettingsRead,
    SettingsClose,
    ConfigRead,
    ConfigClose,
    AnswerReadSender,
    AnswerReadSecond,
    AnswerSkipThird,
    AnswerReadMessage,
    AnswerClose,
    AnswerErase,
    AnswerCreate,
    AnswerCreatedClose,
    NodeTableAtEnd,
    NodeTableSeek,
    NodeTableRead,
    MessageAppend,
    MessageClose,
};
