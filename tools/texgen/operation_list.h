// texgen ops: the operations and their arguments, written from the
// descriptor table that also drives the dispatcher and the text form.
#pragma once

#include <string>

// Every operation, one block each, in opcode order: its name and opcode, then
// one line per argument (name, slot, kind and range) in the order the text
// form takes them.
std::string DescribeOperations();
// The operation named name; ToolError when there is none.
std::string DescribeOperation(const std::string& name);
