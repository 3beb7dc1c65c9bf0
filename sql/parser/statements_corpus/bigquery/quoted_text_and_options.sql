ALTER TABLE d.t SET OPTIONS (description = "it's \"q\"");
