"""vantrel: build and lint tool for SQL-model projects (native core in vantrel._native)."""
