ALTER TABLE t SET TBLPROPERTIES ('a' = 'it''s');

ALTER TABLE t SET SERDEPROPERTIES ('field.delim' = '\t');
