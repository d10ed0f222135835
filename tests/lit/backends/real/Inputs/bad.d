extern(C) int broken() { return undefined_name; }
