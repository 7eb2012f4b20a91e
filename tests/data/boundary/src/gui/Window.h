// Fixture for the core boundary check: a windows-side header.
#pragma once
