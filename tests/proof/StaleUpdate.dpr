program StaleUpdate;

{ An outdated update program in the user's folder: it only says that it ran. }

uses
  ProofLog;

begin
  ProofRecord('stale update program');
end.
