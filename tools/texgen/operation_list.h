// texgen ops: the operations and their arguments, written from the
// descriptor table that also drives the dispatcher and the text form.
#pragma once

#include <string>

// Every operation, one block each, in opcode order.
std::string DescribeOperations();
// The operation named name; ToolError when there is none.
std::string DescribeOperation(const std::string& name);
