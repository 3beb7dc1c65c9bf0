ALTER TABLE hr.employees ADD (bonus NUMBER(8,2), notes VARCHAR2(100));

ALTER TABLE hr.employees MODIFY (salary NUMBER(10,2) NOT NULL);

ALTER TABLE hr.employees RENAME COLUMN bonus TO incentive;
